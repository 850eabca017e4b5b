// The shared quad: four vertices of 20 bytes and six 16-bit indices.

#include "horavelle_core/renderer/gpu.hpp"

#include <cstring>

namespace horavelle_core::renderer::gpu {

// Corners run counter-clockwise from the bottom left, the front side under back-face culling. v is
// 1 at the bottom because row 0 is the picture's top.
std::array<QuadVertex, 4> quad_vertices(float fx, float fy) {
    return {{{-fx, -fy, 0.0f, 0.0f, 1.0f},
             {fx, -fy, 0.0f, 1.0f, 1.0f},
             {fx, fy, 0.0f, 1.0f, 0.0f},
             {-fx, fy, 0.0f, 0.0f, 0.0f}}};
}

std::array<std::uint8_t, 80> quad_bytes(float fx, float fy) {
    const auto vertices = quad_vertices(fx, fy);
    std::array<std::uint8_t, 80> bytes{};
    // Relies on QuadVertex being five floats without padding: 4 times 20 bytes.
    std::memcpy(bytes.data(), vertices.data(), bytes.size());
    return bytes;
}

std::array<std::uint8_t, 80> fitted_quad_bytes(std::uint32_t fitted_width, std::uint32_t fitted_height,
                                               std::uint32_t window_width, std::uint32_t window_height) {
    // A minimized window may report 0, which would divide to infinity or not-a-number.
    const float w = static_cast<float>(window_width == 0 ? 1 : window_width);
    const float h = static_cast<float>(window_height == 0 ? 1 : window_height);
    // 400 pixels in a window of 800 give 0.5, so the quad spans -0.5 to 0.5, centred.
    return quad_bytes(static_cast<float>(fitted_width) / w, static_cast<float>(fitted_height) / h);
}

wgpu::VertexBufferLayout quad_vertex_layout() {
    // Texture coordinates start at byte 12, after three floats; locations 0 and 1 match the vertex
    // shaders.
    return {QUAD_VERTEX_STRIDE,
            wgpu::VertexStepMode::Vertex,
            {{wgpu::VertexFormat::Float32x3, 0, 0}, {wgpu::VertexFormat::Float32x2, 12, 1}}};
}

}  // namespace horavelle_core::renderer::gpu
