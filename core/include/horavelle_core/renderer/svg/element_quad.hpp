#pragma once
// The quad of a rectangle given in window pixels, for renderers that draw
// somewhere else than over the whole fitted face (glyphs, the badge).

// Uses the shared quad's vertex format (gpu.hpp).
#include "horavelle_core/renderer/gpu.hpp"
#include "horavelle_core/svg/raster.hpp"

#include <array>
#include <cstdint>

namespace horavelle_core::renderer::svg::element {

// The 80-byte quad (the shared quad's vertex format) of the rectangle from
// (left, top) to (right, bottom) in a window of `window` pixels, y downwards:
// (L,B | 0,1), (R,B | 1,1), (R,T | 1,0), (L,T | 0,0) with L = 2 left / W - 1,
// R = 2 right / W - 1, T = 1 - 2 top / H, B = 1 - 2 bottom / H.
std::array<std::uint8_t, 80> window_quad_bytes(float left, float top, float right, float bottom,
                                               horavelle_core::svg::raster::PixelSize window);

}  // namespace horavelle_core::renderer::svg::element
