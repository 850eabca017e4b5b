// The adapter probe and the choice of the surface format.

#include "horavelle_core/renderer/gpu.hpp"

#include <fmt/format.h>

namespace horavelle_core::renderer::gpu {

std::expected<void, std::string> probe_gpu_adapter(const wgpu::Instance& instance) {
    auto adapter = instance.request_adapter({});
    if (!adapter) return std::unexpected(fmt::format("Failed to find adapter: {}", adapter.error()));
    return {};  // the adapter is released here
}

std::optional<wgpu::TextureFormat> choose_surface_format(std::span<const wgpu::TextureFormat> formats) {
    for (auto format : formats) {
        if (!wgpu::is_srgb(format)) return format;
    }
    if (formats.empty()) return std::nullopt;
    return formats.front();
}

}  // namespace horavelle_core::renderer::gpu
