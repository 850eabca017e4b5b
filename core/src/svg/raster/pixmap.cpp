// Pixel maps: premultiplied RGBA bytes, rows from the top.

#include "horavelle_core/svg/raster.hpp"

#include <algorithm>
#include <new>

namespace horavelle_core::svg::raster {

std::optional<Pixmap> Pixmap::create(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0 || width >= PIXMAP_WIDTH_LIMIT) return std::nullopt;
    const std::size_t bytes = std::size_t{width} * height * 4;
    try {
        // Fully transparent from the allocation itself.
        return Pixmap(width, height, PixelBytes(bytes));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
}

std::span<const std::uint8_t, 4> Pixmap::pixel(std::uint32_t x, std::uint32_t y) const {
    const std::size_t at = (std::size_t{y} * width_ + x) * 4;
    return std::span<const std::uint8_t, 4>(data_.data() + at, 4);
}

void Pixmap::fill(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    for (std::size_t i = 0; i + 3 < data_.size(); i += 4) {
        data_[i] = r;
        data_[i + 1] = g;
        data_[i + 2] = b;
        data_[i + 3] = a;
    }
}

PixelBytes Pixmap::take_data() && {
    width_ = 0;
    height_ = 0;
    return std::move(data_);
}

}  // namespace horavelle_core::svg::raster
