#pragma once
// What a group really draws: measured on a recording of its drawing rather
// than asked of librsvg, whose boxes leave out images, markers and more.

#include "internal.hpp"

namespace horavelle_core::svg::raster::detail {

struct DrawnExtent {
    Box box;            // drawing units, around every pixel with any alpha
    double grain = 0;   // drawing units per measuring pixel: how far `box` may be off
};

// Draws `fragment` of `handle`, whose root viewport covers `region` (drawing
// units), onto a recording surface and measures the pixels it covers. None
// when it covers none. The measuring grid is `MEASURE_SIDE` pixels across
// the region's longer side.
//
// With a `known` box that holds most of the drawing, only what lies outside
// it is measured and the result holds `known`: the pixels inside it are never
// drawn, so a group that stays inside costs little more than its recording.
inline constexpr double MEASURE_SIDE = 256.0;
std::optional<DrawnExtent> drawn_extent(RsvgHandle* handle, const char* fragment, const Box& region,
                                        const Box* known);

}  // namespace horavelle_core::svg::raster::detail
