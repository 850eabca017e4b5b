// The clock box, the one-third preview and the quad of the fitted rectangle.

#include "horavelle_core/renderer/svg/renderer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace horavelle_core::renderer::svg::renderer {

namespace {

// A float into 32 unsigned bits: 0 for negative or not-a-number values, the
// largest value above it.
std::uint32_t saturate_u32(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

std::uint32_t box_side(std::uint32_t window_side, float size_factor) {
    const float product = static_cast<float>(window_side) * size_factor;
    return std::max<std::uint32_t>(saturate_u32(std::round(product)), 1);
}

}  // namespace

PixelSize clock_box(PixelSize window, float size_factor) {
    return {box_side(window.width, size_factor), box_side(window.height, size_factor)};
}

PixelSize preview_size(PixelSize box) {
    return {std::max<std::uint32_t>(box.width / 3, 1), std::max<std::uint32_t>(box.height / 3, 1)};
}

void write_fitted_quad(wgpu::Queue& queue, const gpu::GpuPipelines& pipelines, PixelSize fitted, PixelSize window) {
    const auto bytes = gpu::fitted_quad_bytes(fitted.width, fitted.height, window.width, window.height);
    // The buffer is 80 bytes and made by the pipelines: the write cannot miss it.
    (void)queue.write_buffer(pipelines.vertex_buffer, 0, bytes);
}

}  // namespace horavelle_core::renderer::svg::renderer
