// The device's shared state: which thread may call GL, the GL names waiting to
// be deleted, and the recording back end's log.

#include "gpu_internal.hpp"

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

DeviceShared::~DeviceShared() {
    if (gl_ready()) {
        delete_queued();
        if (vertex_array != 0) glDeleteVertexArrays(1, &vertex_array);
    }
    // Otherwise the names die with the context, which then cannot be deleted
    // here either (see GlContext).
}

}  // namespace horavelle_platform::gpu::detail
