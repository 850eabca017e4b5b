// Whole pixels of a group's grid.

#include "pixel_grid.hpp"

#include <algorithm>
#include <cmath>

namespace horavelle_core::svg::raster::detail {

bool Grid::origin_on_corner() const { return x0 == std::floor(x0) && y0 == std::floor(y0); }

Box PixelBox::in_units(const Grid& grid) const {
    return {(left + grid.x0) / grid.scale, (top + grid.y0) / grid.scale, width() / grid.scale,
            height() / grid.scale};
}

PointF PixelBox::corner(const Grid& grid) const {
    return {static_cast<float>((left + grid.x0) / grid.scale), static_cast<float>((top + grid.y0) / grid.scale)};
}

bool PixelBox::holds(const PixelBox& inner) const {
    return inner.left >= left && inner.top >= top && inner.right <= right && inner.bottom <= bottom;
}

PixelBox PixelBox::grown(double pixels) const { return {left - pixels, top - pixels, right + pixels, bottom + pixels}; }

// The result also covers any gap between the two. A default box counts as the point (0, 0) and
// stretches the union to it.
PixelBox PixelBox::united(const PixelBox& other) const {
    return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
            std::max(bottom, other.bottom)};
}

// Rounding outwards keeps partly covered pixels. At scale 2 with x0 = 0.5 and margin 1, a box from
// 1.3 to 3.3 units spans 2.1 to 6.1 pixels, which rounds to 2 and 7 and gives left 1 and right 8.
PixelBox covering(const Box& box, const Grid& grid, double margin) {
    return {std::floor(box.x * grid.scale - grid.x0) - margin, std::floor(box.y * grid.scale - grid.y0) - margin,
            std::ceil((box.x + box.width) * grid.scale - grid.x0) + margin,
            std::ceil((box.y + box.height) * grid.scale - grid.y0) + margin};
}

bool drawable(const PixelBox& box, double max_side) {
    constexpr double FAR = 0x1p40;
    for (const double v : {box.left, box.top, box.right, box.bottom}) {
        // Written as a negated comparison so that NaN, for which every comparison is false, is
        // refused as well.
        if (!(std::abs(v) <= FAR)) return false;
    }
    const double side = std::min(max_side, double(MAX_RENDER_SIDE));
    return box.width() >= 1 && box.height() >= 1 && box.width() <= side && box.height() <= side &&
           box.width() * box.height() <= double(MAX_CROPPED_PIXELS);
}

// The part must lie inside the box: a negative difference has no defined conversion to an unsigned
// integer.
PixelExtent within(const PixelBox& box, const PixelBox& part) {
    return {static_cast<std::uint32_t>(part.left - box.left), static_cast<std::uint32_t>(part.top - box.top),
            static_cast<std::uint32_t>(part.right - box.left), static_cast<std::uint32_t>(part.bottom - box.top)};
}

// The inverse of within: with box.left = 10, an extent from 2 to 5 becomes 12 to 15 on the grid.
PixelBox part_of(const PixelBox& box, const PixelExtent& extent) {
    return {box.left + extent.left, box.top + extent.top, box.left + extent.right, box.top + extent.bottom};
}

}  // namespace horavelle_core::svg::raster::detail
