#pragma once
// What a group really draws: the pixels it leaves on a picture drawn the way
// the whole drawing is drawn, rather than what librsvg's boxes say (they leave
// out images, markers and more).

#include "internal.hpp"

#include <cstdint>
#include <optional>

namespace horavelle_core::svg::raster::detail {

// The box, in pixels, of every pixel of a picture whose alpha is at least a
// threshold, and which of the picture's borders that box reaches: there the
// drawing may go on past the picture.
struct PixelExtent {
    std::uint32_t left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
    bool reaches_left = false, reaches_top = false, reaches_right = false, reaches_bottom = false;
    bool reaches_border() const { return reaches_left || reaches_top || reaches_right || reaches_bottom; }
};

// The least alpha of a pixel that counts as shown: fainter pixels are left
// out of a group's visible box and of the judgement of librsvg's box.
inline constexpr std::uint8_t COUNTED_ALPHA = 16;

// None when no pixel's alpha reaches `min_alpha` (1: every pixel drawn at all).
std::optional<PixelExtent> drawn_extent(const Pixmap& pixmap, std::uint8_t min_alpha = 1);

// The part of `picture` that an extent of it covers, as a pixel map of its
// own; none when the memory cannot be had.
std::optional<Pixmap> cut(const Pixmap& picture, const PixelExtent& part);

}  // namespace horavelle_core::svg::raster::detail
