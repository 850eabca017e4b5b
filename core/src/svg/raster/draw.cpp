// Drawing one pixel map onto another.

#include "internal.hpp"

namespace horavelle_core::svg::raster {

// Paints one pixel map onto another through an affine transform, using cairo. The source's pixels
// are copied and converted, so the source itself stays unchanged. If a side is too long or cairo
// reports an error before the fill, nothing is painted and the caller is not told.
void draw_pixmap(Pixmap& target, const Pixmap& source, const Transform& transform) {
    if (source.width() > MAX_RENDER_SIDE || source.height() > MAX_RENDER_SIDE) return;
    std::vector<std::uint8_t> bytes(source.data().begin(), source.data().end());
    detail::rgba_to_cairo(bytes);
    // The surface uses `bytes` in place, so the vector must outlive it and must not be resized.
    cairo_surface_t* image = cairo_image_surface_create_for_data(
        bytes.data(), CAIRO_FORMAT_ARGB32, static_cast<int>(source.width()), static_cast<int>(source.height()),
        static_cast<int>(source.stride()));
    {
        // The inner scope ends the canvas before the image surface is released.
        detail::CairoCanvas canvas(target, true);
        if (canvas.ok() && cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
            const cairo_matrix_t matrix{transform.xx, transform.yx, transform.xy,
                                        transform.yy, transform.x0, transform.y0};
            // A matrix that cannot be inverted puts the context into an error state, which the
            // next test catches.
            cairo_set_matrix(canvas.cr(), &matrix);
            if (cairo_status(canvas.cr()) == CAIRO_STATUS_SUCCESS) {
                // The source's own rectangle filled with its pixels, padded at
                // the edges so that filtering does not fade the border.
                cairo_set_source_surface(canvas.cr(), image, 0, 0);
                cairo_pattern_set_filter(cairo_get_source(canvas.cr()), CAIRO_FILTER_GOOD);
                cairo_pattern_set_extend(cairo_get_source(canvas.cr()), CAIRO_EXTEND_PAD);
                cairo_rectangle(canvas.cr(), 0, 0, source.width(), source.height());
                cairo_fill(canvas.cr());
            }
        }
    }
    cairo_surface_destroy(image);
}

}  // namespace horavelle_core::svg::raster
