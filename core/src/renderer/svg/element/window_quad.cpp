// Quads of rectangles given in window pixels.

#include "horavelle_core/renderer/svg/element_quad.hpp"

#include <cstring>

namespace horavelle_core::renderer::svg::element {

// Turns a rectangle in window pixels into the four vertices of a textured quad in clip
// coordinates, running from bottom left through the right side to top left.
std::array<std::uint8_t, 80> window_quad_bytes(float left, float top, float right, float bottom,
                                               horavelle_core::svg::raster::PixelSize window) {
    const float w = static_cast<float>(window.width);
    const float h = static_cast<float>(window.height);
    const float l = 2.0f * left / w - 1.0f;
    const float r = 2.0f * right / w - 1.0f;
    // Pixel rows count downward and clip y upward, hence the flip: top 50 of 200 gives 0.5.
    const float t = 1.0f - 2.0f * top / h;
    const float b = 1.0f - 2.0f * bottom / h;
    const gpu::QuadVertex vertices[4] = {{l, b, 0, 0, 1}, {r, b, 0, 1, 1}, {r, t, 0, 1, 0}, {l, t, 0, 0, 0}};
    std::array<std::uint8_t, 80> bytes{};
    std::memcpy(bytes.data(), vertices, bytes.size());
    return bytes;
}

}  // namespace horavelle_core::renderer::svg::element
