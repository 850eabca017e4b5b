// Realising textures, buffers and samplers in GL on the event-loop thread, and
// handing their names back when they are dropped.

#include "gpu_internal.hpp"

namespace horavelle_platform::gpu::detail {

namespace {

// Gives textures, buffers and samplers their GL names on first need and then carries out the
// writes that queued up meanwhile. Each realise() holds the object's mutex, takes name 0 to mean
// "not made yet", uploads the kept contents and frees that memory. Destructors pass the names to
// the device's release(), except that a texture may first be kept as the spare, which allocate()
// can take up again.
GLenum external_format(TextureFormat format) {
    return format == TextureFormat::Bgra8Unorm || format == TextureFormat::Bgra8UnormSrgb ? GL_BGRA : GL_RGBA;
}

GLint wrap(AddressMode mode) {
    switch (mode) {
        case AddressMode::ClampToEdge: return GL_CLAMP_TO_EDGE;
        case AddressMode::Repeat: return GL_REPEAT;
        case AddressMode::MirrorRepeat: return GL_MIRRORED_REPEAT;
    }
    // Reached only by a value outside the enumerators.
    return GL_CLAMP_TO_EDGE;
}

}  // namespace

void gl_label(const DeviceShared& device, GLenum kind, GLuint name, const std::string& label) {
    // Without KHR_debug, glObjectLabel must not be called.
    if (!device.gl->has_debug || label.empty()) return;
    glObjectLabel(kind, name, static_cast<GLsizei>(label.size()), label.data());
}

// Makes the GL texture with its first content, the only full upload it gets.
// Called with the texture's mutex held.
void TextureImpl::allocate(const std::uint8_t* texels, std::uint32_t row_length) {
    // The storage of a released texture of this size, when there is one: same
    // size, same parameters, only the texels are new.
    name = device->take_spare_texture(desc.width, desc.height);
    const bool fresh = name == 0;
    if (fresh) glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    if (fresh) {
        // One mip level: the texture is complete for any filter, and texelFetch
        // without a sampler reads it with nearest filtering.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Counted in texels, with 0 meaning the texture's own width. For a width of 100 and a row
    // length of 256, GL reads 400 bytes per row and steps 1024.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(row_length));
    const auto width = static_cast<GLsizei>(desc.width), height = static_cast<GLsizei>(desc.height);
    if (fresh) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, external_format(desc.format), GL_UNSIGNED_BYTE,
                     texels);
    } else {
        // A spare already has storage of this size, so its texels are overwritten in place.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, external_format(desc.format), GL_UNSIGNED_BYTE, texels);
    }
    // Unpack state belongs to the context, so a row length left here would skew later uploads that
    // expect packed rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    device->texel_bytes_uploaded += texel_bytes(desc.width, desc.height);
    // Swapping with an empty vector gives the memory back, which clear() need not do. It must
    // follow the upload, since `texels` may point into `contents`.
    std::vector<std::uint8_t>().swap(contents);
    gl_label(*device, GL_TEXTURE, name, desc.label);
}

void TextureImpl::realise() {
    // The surface's frame is the default framebuffer and has no texture to make.
    if (surface) return;
    std::lock_guard lock(mutex);
    if (name == 0) {
        // Textures start out transparent black, as WebGPU makes them.
        if (contents.empty()) contents.assign(texel_bytes(desc.width, desc.height), 0);
        allocate(contents.data(), 0);
    }
    if (!pending.empty()) {
        glBindTexture(GL_TEXTURE_2D, name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        // Applied in queue order, so where two writes overlap the later one wins.
        for (const auto& w : pending) {
            glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(w.x), static_cast<GLint>(w.y),
                            static_cast<GLsizei>(w.width), static_cast<GLsizei>(w.height), external_format(desc.format),
                            GL_UNSIGNED_BYTE, w.texels.data());
            device->texel_bytes_uploaded += w.texels.size();
        }
        pending.clear();
    }
}

bool TextureImpl::realise_with(const std::uint8_t* texels, std::uint32_t row_length) {
    if (surface) return false;
    std::lock_guard lock(mutex);
    // Returning false leaves the texels unused, and the caller has to write them another way.
    if (name != 0) return false;
    // Whatever an earlier write left in `contents` is covered by these texels.
    allocate(texels, row_length);
    return true;
}

TextureImpl::~TextureImpl() {
    if (device) {
        // Released first and in either case, because only the texture's storage can be kept as a
        // spare.
        device->release({GlKind::Framebuffer, framebuffer});
        // On true the device has taken over the name, so releasing it as well would delete the
        // spare's storage.
        if (!surface && device->keep_spare_texture(name, desc.width, desc.height)) return;
        device->release({GlKind::Texture, name});
    }
}

void BufferImpl::realise() {
    std::lock_guard lock(mutex);
    if (name == 0) {
        glGenBuffers(1, &name);
        // This target is used only for copies, so the vertex array's index buffer binding stays
        // untouched.
        glBindBuffer(GL_COPY_WRITE_BUFFER, name);
        // GL reads desc.size bytes from `contents`, so it must hold at least that many.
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
    // Unit 0 is borrowed for the setup and cleared again below; a sampler left bound would
    // override the parameters of textures on that unit.
    glBindSampler(0, name);
    glSamplerParameteri(name, GL_TEXTURE_WRAP_S, wrap(desc.address_mode_u));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_T, wrap(desc.address_mode_v));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_R, wrap(desc.address_mode_w));
    glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, desc.mag_filter == FilterMode::Linear ? GL_LINEAR : GL_NEAREST);
    GLint min = GL_NEAREST_MIPMAP_NEAREST;
    // GL packs two choices into one value: linear within a level and nearest between levels gives
    // GL_LINEAR_MIPMAP_NEAREST.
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

// A shader still attached to a program is only marked by GL for deletion and goes when that
// program does.
ShaderModuleImpl::~ShaderModuleImpl() {
    if (device) {
        device->release({GlKind::Shader, vertex_shader});
        device->release({GlKind::Shader, fragment_shader});
    }
}

// This body runs before `desc` is destroyed, so the program is released before the pipeline lets
// go of its shader modules.
RenderPipelineImpl::~RenderPipelineImpl() {
    if (device) device->release({GlKind::Program, program});
}

}  // namespace horavelle_platform::gpu::detail
