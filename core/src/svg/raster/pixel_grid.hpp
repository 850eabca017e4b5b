#pragma once
// The pixel grid on which the pictures of one group at one scale are drawn,
// and rectangles of whole pixels of it.

#include "extent.hpp"
#include "internal.hpp"

namespace horavelle_core::svg::raster::detail {

// Grid pixel column c covers drawing units [(c + x0) / scale, (c + 1 + x0) /
// scale) (rows likewise). Pictures drawn on one grid share their pixels, so
// the pixels found drawn on one of them are the pixels a picture of a
// smaller rectangle around them shows.
struct Grid {
    double scale = 1;
    double x0 = 0, y0 = 0;  // pixels

    // Whether the drawing's origin falls on a corner of the grid's pixels.
    bool origin_on_corner() const;
};

// A rectangle of whole pixels of a grid.
struct PixelBox {
    double left = 0, top = 0, right = 0, bottom = 0;  // whole numbers

    double width() const { return right - left; }
    double height() const { return bottom - top; }
    Box in_units(const Grid& grid) const;
    // The top-left corner in drawing units, as a caller receives it. A
    // picture is drawn with exactly this corner at its pixel (0, 0), so that
    // whoever places it by its corner places it where it was drawn.
    PointF corner(const Grid& grid) const;
    bool holds(const PixelBox& inner) const;
    PixelBox grown(double pixels) const;
    PixelBox united(const PixelBox& other) const;
    friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

// The whole pixels of a grid that cover `box`, and `margin` pixels more on
// every side.
PixelBox covering(const Box& box, const Grid& grid, double margin);

// Whether a picture of the box can be drawn and kept: it lies where doubles
// still count whole pixels exactly, within cairo's side limit (or a smaller
// `max_side`) and the most pixels a group may ask for.
bool drawable(const PixelBox& box, double max_side = MAX_RENDER_SIDE);

// The part of a picture of `box` that lies in `part` (inside it), in the
// picture's pixels.
PixelExtent within(const PixelBox& box, const PixelBox& part);

// The pixels of a picture of `box` that an extent of it covers.
PixelBox part_of(const PixelBox& box, const PixelExtent& extent);

}  // namespace horavelle_core::svg::raster::detail
