// Cairo surfaces over pixel maps and the byte-order conversion between them.

#include "internal.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace horavelle_core::svg::raster::detail {

namespace {

// Cairo's ARGB32 is one native-endian 32-bit word per pixel: alpha in the top
// byte, then red, green, blue.
std::uint32_t load_word(const std::uint8_t* p) {
    std::uint32_t word;
    std::memcpy(&word, p, 4);
    return word;
}

void store_word(std::uint8_t* p, std::uint32_t word) { std::memcpy(p, &word, 4); }

}  // namespace

void rgba_to_cairo(std::span<std::uint8_t> bytes) {
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
        std::uint8_t* p = bytes.data() + i;
        const std::uint32_t word = (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) |
                                   (std::uint32_t{p[1]} << 8) | std::uint32_t{p[2]};
        store_word(p, word);
    }
}

void cairo_to_rgba(std::span<std::uint8_t> bytes) {
    if constexpr (std::endian::native == std::endian::little) {
        // The bytes are blue, green, red, alpha: swapping red and blue inside
        // each word keeps the loop free of byte stores, which lets the compiler
        // work on several pixels at once (every drawing passes through here).
        // A cache line that the swap leaves as it is (transparent or grey
        // pixels) is not written back: the untouched pages of a fresh, mostly
        // empty picture then stay unallocated instead of being faulted in only
        // to store zeros again.
        constexpr std::size_t LINE = 16;  // words
        const std::size_t words = bytes.size() / 4;
        std::uint32_t line[LINE];
        for (std::size_t first = 0; first < words; first += LINE) {
            const std::size_t n = std::min(LINE, words - first);
            std::uint8_t* p = bytes.data() + first * 4;
            std::uint32_t changed = 0;
            for (std::size_t k = 0; k < n; ++k) {
                const std::uint32_t word = load_word(p + k * 4);
                line[k] = (word & 0xff00ff00u) | ((word >> 16) & 0xffu) | ((word & 0xffu) << 16);
                changed |= line[k] ^ word;
            }
            if (changed != 0) std::memcpy(p, line, n * 4);
        }
        return;
    }
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
        std::uint8_t* p = bytes.data() + i;
        const std::uint32_t word = load_word(p);
        p[0] = static_cast<std::uint8_t>(word >> 16);
        p[1] = static_cast<std::uint8_t>(word >> 8);
        p[2] = static_cast<std::uint8_t>(word);
        p[3] = static_cast<std::uint8_t>(word >> 24);
    }
}

CairoCanvas::CairoCanvas(Pixmap& pixmap, bool keep_content, double device_x, double device_y) : pixmap_(pixmap) {
    if (pixmap.width() > MAX_RENDER_SIDE || pixmap.height() > MAX_RENDER_SIDE) {
        status_ = CAIRO_STATUS_INVALID_SIZE;
        return;
    }
    if (keep_content) rgba_to_cairo(pixmap.data());
    surface_ = cairo_image_surface_create_for_data(pixmap.data().data(), CAIRO_FORMAT_ARGB32,
                                                   static_cast<int>(pixmap.width()),
                                                   static_cast<int>(pixmap.height()),
                                                   static_cast<int>(pixmap.stride()));
    status_ = cairo_surface_status(surface_);
    if (status_ != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface_);
        surface_ = nullptr;
        if (keep_content) cairo_to_rgba(pixmap.data());
        return;
    }
    // Before the context exists: a context takes the surface's device
    // transform when it is made.
    if (device_x != 0 || device_y != 0) cairo_surface_set_device_offset(surface_, device_x, device_y);
    cr_ = cairo_create(surface_);
    status_ = cairo_status(cr_);
}

std::string CairoCanvas::error() const {
    const cairo_status_t status = cr_ ? cairo_status(cr_) : status_;
    return fmt::format("cairo: {}", cairo_status_to_string(status));
}

CairoCanvas::~CairoCanvas() {
    if (!surface_) return;
    cairo_destroy(cr_);
    cairo_surface_flush(surface_);
    cairo_surface_destroy(surface_);
    cairo_to_rgba(pixmap_.data());
}

}  // namespace horavelle_core::svg::raster::detail
