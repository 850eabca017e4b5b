#pragma once
// The fitting rule shared by the whole-drawing and the window-scale renders.

#include "horavelle_core/svg/raster.hpp"

namespace horavelle_core::svg::raster::detail {

struct Fit {
    float scale = 0;       // pixels per drawing unit
    PixelSize size;        // the fitted size, each side truncated
    PixelSize pixels;      // the pixel map's size: `size` with each side kept in 1 ..= MAX_RENDER_SIDE
    double stretch_x = 1;  // extra scale of a side kept so, else 1
    double stretch_y = 1;
};

// Float to unsigned 32-bit, truncating; negative or not a number gives 0, too
// large gives the largest value.
std::uint32_t truncate_to_u32(float value);

Fit fit(float width, float height, std::uint32_t target_width, std::uint32_t target_height);

// A transparent pixel map of a size known to be valid (1 ..= MAX_RENDER_SIDE a side).
Pixmap new_pixmap(PixelSize size);

}  // namespace horavelle_core::svg::raster::detail
