// The box of a picture's drawn pixels, and cutting a picture down to it.

#include "extent.hpp"

#include <algorithm>

namespace horavelle_core::svg::raster::detail {

std::optional<PixelExtent> drawn_extent(const Pixmap& pixmap, std::uint8_t min_alpha) {
    const std::uint32_t width = pixmap.width(), height = pixmap.height();
    const std::span<const std::uint8_t> data = pixmap.data();
    std::uint32_t left = width, top = height, right = 0, bottom = 0;
    // Row by row: the first drawn pixel from the left and, past what the box
    // already holds, the last from the right.
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = data.data() + std::size_t{y} * width * 4;
        const auto clear = [row, min_alpha](std::uint32_t x) { return row[std::size_t{x} * 4 + 3] < min_alpha; };
        std::uint32_t first = 0;
        while (first < width && clear(first)) ++first;
        if (first == width) continue;
        std::uint32_t last = width;
        while (last > std::max(first + 1, right) && clear(last - 1)) --last;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y + 1;
    }
    if (right == 0) return std::nullopt;
    return PixelExtent{left, top, right, bottom, left == 0, top == 0, right == width, bottom == height};
}

std::optional<Pixmap> cut(const Pixmap& picture, const PixelExtent& part) {
    auto out = Pixmap::create(part.right - part.left, part.bottom - part.top);
    if (!out) return std::nullopt;
    for (std::uint32_t y = 0; y < out->height(); ++y) {
        const std::size_t from = (std::size_t{part.top + y} * picture.width() + part.left) * 4;
        std::copy_n(picture.data().begin() + from, out->stride(), out->data().begin() + y * out->stride());
    }
    return out;
}

}  // namespace horavelle_core::svg::raster::detail
