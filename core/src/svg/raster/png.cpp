// Decoding PNG images into pixel maps.

#include "internal.hpp"

#include <cstring>

namespace horavelle_core::svg::raster {

namespace {

// The position never passes the end of the data, which keeps the unsigned subtraction in
// read_chunk from wrapping.
struct Reader {
    std::span<const std::uint8_t> data;
    std::size_t at = 0;
};

// Delivers the whole length or nothing: a request beyond the end is an error and leaves the
// position where it was, so a truncated PNG fails to decode.
cairo_status_t read_chunk(void* closure, unsigned char* out, unsigned int length) {
    auto* reader = static_cast<Reader*>(closure);
    if (reader->data.size() - reader->at < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, reader->data.data() + reader->at, length);
    reader->at += length;
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::expected<Pixmap, std::string> decode_png(std::span<const std::uint8_t> png) {
    Reader reader{png};
    // cairo reads the stream to its end within this call, so a local reader is enough. Failure
    // comes back as a surface in an error state, not as a null pointer, hence the status check.
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(read_chunk, &reader);
    const cairo_status_t status = cairo_surface_status(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return std::unexpected(std::string(cairo_status_to_string(status)));
    }
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    auto pixmap = Pixmap::create(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    if (!pixmap) {
        cairo_surface_destroy(surface);
        return std::unexpected(std::string("the image has no size"));
    }
    {
        // Copy through a canvas, which also brings every format to premultiplied ARGB.
        detail::CairoCanvas canvas(*pixmap, false);
        if (canvas.ok()) {
            cairo_set_source_surface(canvas.cr(), surface, 0, 0);
            // The source operator replaces the target's pixels, alpha included, instead of
            // blending over them.
            cairo_set_operator(canvas.cr(), CAIRO_OPERATOR_SOURCE);
            cairo_paint(canvas.cr());
        }
    }
    cairo_surface_destroy(surface);
    return std::move(*pixmap);
}

}  // namespace horavelle_core::svg::raster
