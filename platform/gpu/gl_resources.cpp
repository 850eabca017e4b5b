// Realising textures, buffers and samplers in GL on the event-loop thread, and
// handing their names back when they are dropped.

#include "gpu_internal.hpp"

namespace horavelle_platform::gpu::detail {

namespace {

GLenum external_format(TextureFormat format) {
    return format == TextureFormat::Bgra8Unorm || format == TextureFormat::Bgra8UnormSrgb ? GL_BGRA : GL_RGBA;
}

GLint wrap(AddressMode mode) {
    switch (mode) {
        case AddressMode::ClampToEdge: return GL_CLAMP_TO_EDGE;
        case AddressMode::Repeat: return GL_REPEAT;
        case AddressMode::MirrorRepeat: return GL_MIRRORED_REPEAT;
    }
    return GL_CLAMP_TO_EDGE;
}

}  // namespace

void gl_label(const DeviceShared& device, GLenum kind, GLuint name, const std::string& label) {
    if (!device.gl->has_debug || label.empty()) return;
    glObjectLabel(kind, name, static_cast<GLsizei>(label.size()), label.data());
}

void TextureImpl::realise() {
    if (surface) return;
    std::lock_guard lock(mutex);
    const GLenum format = external_format(desc.format);
    if (name == 0) {
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        // One mip level: the texture is complete for any filter, and texelFetch
        // without a sampler reads it with nearest filtering.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        // Textures start out transparent black, as WebGPU makes them.
        if (contents.empty()) contents.assign(texel_bytes(desc.width, desc.height), 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(desc.width), static_cast<GLsizei>(desc.height),
                     0, format, GL_UNSIGNED_BYTE, contents.data());
        std::vector<std::uint8_t>().swap(contents);
        gl_label(*device, GL_TEXTURE, name, desc.label);
    }
    if (!pending.empty()) {
        glBindTexture(GL_TEXTURE_2D, name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        for (const auto& w : pending) {
            glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(w.x), static_cast<GLint>(w.y),
                            static_cast<GLsizei>(w.width), static_cast<GLsizei>(w.height), format, GL_UNSIGNED_BYTE,
                            w.texels.data());
        }
        pending.clear();
    }
}

TextureImpl::~TextureImpl() {
    if (device) {
        device->release({GlKind::Framebuffer, framebuffer});
        device->release({GlKind::Texture, name});
    }
}

void BufferImpl::realise() {
    std::lock_guard lock(mutex);
    if (name == 0) {
        glGenBuffers(1, &name);
        glBindBuffer(GL_COPY_WRITE_BUFFER, name);
        glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(desc.size), contents.data(),
                     (desc.usage & BufferUsage::Uniform) != 0 ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        std::vector<std::uint8_t>().swap(contents);
        gl_label(*device, GL_BUFFER, name, desc.label);
    }
    if (!pending.empty()) {
        glBindBuffer(GL_COPY_WRITE_BUFFER, name);
        for (const auto& w : pending) {
            glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(w.offset),
                            static_cast<GLsizeiptr>(w.bytes.size()), w.bytes.data());
        }
        pending.clear();
    }
}

BufferImpl::~BufferImpl() {
    if (device) device->release({GlKind::Buffer, name});
}

void SamplerImpl::realise() {
    std::lock_guard lock(mutex);
    if (name != 0) return;
    glGenSamplers(1, &name);
    glBindSampler(0, name);
    glSamplerParameteri(name, GL_TEXTURE_WRAP_S, wrap(desc.address_mode_u));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_T, wrap(desc.address_mode_v));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_R, wrap(desc.address_mode_w));
    glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, desc.mag_filter == FilterMode::Linear ? GL_LINEAR : GL_NEAREST);
    GLint min = GL_NEAREST_MIPMAP_NEAREST;
    if (desc.min_filter == FilterMode::Linear) {
        min = desc.mipmap_filter == FilterMode::Linear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
    } else {
        min = desc.mipmap_filter == FilterMode::Linear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
    }
    glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, min);
    glSamplerParameterf(name, GL_TEXTURE_MIN_LOD, desc.lod_min_clamp);
    glSamplerParameterf(name, GL_TEXTURE_MAX_LOD, desc.lod_max_clamp);
    glBindSampler(0, 0);
    gl_label(*device, GL_SAMPLER, name, desc.label);
}

SamplerImpl::~SamplerImpl() {
    if (device) device->release({GlKind::Sampler, name});
}

ShaderModuleImpl::~ShaderModuleImpl() {
    if (device) {
        device->release({GlKind::Shader, vertex_shader});
        device->release({GlKind::Shader, fragment_shader});
    }
}

RenderPipelineImpl::~RenderPipelineImpl() {
    if (device) device->release({GlKind::Program, program});
}

}  // namespace horavelle_platform::gpu::detail
