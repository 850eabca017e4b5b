// The device's shared state: which thread may call GL, the GL names waiting to
// be deleted, and the recording back end's log.

#include "gpu_internal.hpp"

#include <utility>

namespace horavelle_platform::gpu::detail {

namespace {

void delete_name(const GlName& name) {
    switch (name.kind) {
        case GlKind::Texture: glDeleteTextures(1, &name.name); break;
        case GlKind::Buffer: glDeleteBuffers(1, &name.name); break;
        case GlKind::Sampler: glDeleteSamplers(1, &name.name); break;
        case GlKind::Framebuffer: glDeleteFramebuffers(1, &name.name); break;
        case GlKind::Program: glDeleteProgram(name.name); break;
        case GlKind::Shader: glDeleteShader(name.name); break;
    }
}

}  // namespace

bool DeviceShared::gl_ready() const { return gl != nullptr && on_owner_thread() && gl->make_current(); }

void DeviceShared::release(GlName name) {
    if (name.name == 0) return;
    if (gl_ready()) {
        delete_name(name);
        std::lock_guard lock(mutex);
        ++deleted;
        return;
    }
    std::lock_guard lock(mutex);
    deletions.push_back(name);
}

void DeviceShared::delete_queued() {
    std::vector<GlName> names;
    {
        std::lock_guard lock(mutex);
        names.swap(deletions);
        deleted += names.size();
    }
    for (const auto& name : names) delete_name(name);
}

void DeviceShared::record(EventKind kind, std::string label, std::string text, std::vector<std::uint8_t> data) const {
    if (recorder == nullptr) return;
    recorder->record({kind, std::move(label), std::move(text), std::move(data), on_owner_thread()});
}

namespace {
// Textures below this many bytes are cheap to make anew.
constexpr std::uint64_t SPARE_TEXTURE_BYTES = std::uint64_t{1} << 20;
}  // namespace

GLuint DeviceShared::take_spare_texture(std::uint32_t width, std::uint32_t height) {
    if (spare_texture.name == 0 || spare_texture.width != width || spare_texture.height != height) return 0;
    return std::exchange(spare_texture, {}).name;
}

bool DeviceShared::keep_spare_texture(GLuint name, std::uint32_t width, std::uint32_t height) {
    if (name == 0 || std::uint64_t{width} * height * 4 < SPARE_TEXTURE_BYTES || !gl_ready()) return false;
    release({GlKind::Texture, std::exchange(spare_texture, {name, width, height, presents}).name});
    return true;
}

void DeviceShared::presented() {
    ++presents;
    if (spare_texture.name != 0 && presents - spare_texture.kept_at > 1) {
        release({GlKind::Texture, std::exchange(spare_texture, {}).name});
    }
}

DeviceShared::~DeviceShared() {
    if (gl_ready()) {
        if (spare_texture.name != 0) glDeleteTextures(1, &spare_texture.name);
        delete_queued();
        if (vertex_array != 0) glDeleteVertexArrays(1, &vertex_array);
    }
    // Otherwise the names die with the context, which then cannot be deleted
    // here either (see GlContext).
}

}  // namespace horavelle_platform::gpu::detail
