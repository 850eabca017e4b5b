// Measuring what a group draws: librsvg draws it onto a recording surface,
// whose extent is unbounded and holds images, markers and text as well as
// paths; the recording is then played back onto a small alpha mask so that
// the extent is that of real pixels, not of whole intermediate surfaces
// (a filter's result is painted as a surface the size of the viewport).

#include "extent.hpp"

#include <algorithm>
#include <cmath>

namespace horavelle_core::svg::raster::detail {

namespace {

// The longest side of the mask the recording is played back onto.
constexpr double MASK_SIDE = 1024.0;

struct Surface {
    cairo_surface_t* surface;
    explicit Surface(cairo_surface_t* s) : surface(s) {}
    ~Surface() { cairo_surface_destroy(surface); }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
};

}  // namespace

std::optional<DrawnExtent> drawn_extent(RsvgHandle* handle, const char* fragment, const Box& region,
                                        const Box* known) {
    const double side = std::max(region.width, region.height);
    if (!(side > 0) || !std::isfinite(side)) return std::nullopt;
    const double k = MEASURE_SIDE / side;  // measuring pixels per drawing unit

    const Surface recording(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
    {
        cairo_t* cr = cairo_create(recording.surface);
        const RsvgRectangle viewport{0.0, 0.0, region.width * k, region.height * k};
        GError* raw_error = nullptr;
        rsvg_handle_render_layer(handle, cr, fragment, &viewport, &raw_error);
        Error error(raw_error);
        cairo_destroy(cr);
    }
    double x = 0, y = 0, w = 0, h = 0;
    cairo_recording_surface_ink_extents(recording.surface, &x, &y, &w, &h);
    if (!(w > 0) || !(h > 0) || !std::isfinite(x + y + w + h)) return std::nullopt;

    // The known box in measuring pixels, grown by one: what lies inside it
    // need not be looked at. A recording that stays inside needs no mask.
    double hole_left = 0, hole_top = 0, hole_right = 0, hole_bottom = 0;
    const bool has_hole = known && known->has_area();
    if (has_hole) {
        hole_left = (known->x - region.x) * k - 1.0;
        hole_top = (known->y - region.y) * k - 1.0;
        hole_right = (known->x + known->width - region.x) * k + 1.0;
        hole_bottom = (known->y + known->height - region.y) * k + 1.0;
        if (x >= hole_left && y >= hole_top && x + w <= hole_right && y + h <= hole_bottom) {
            return DrawnExtent{*known, 1.0 / k};
        }
    }

    // One pixel of margin around the recorded extent, at most MASK_SIDE across.
    const double q = std::min(1.0, MASK_SIDE / std::max(w, h));
    const int mask_width = static_cast<int>(std::ceil(w * q)) + 2;
    const int mask_height = static_cast<int>(std::ceil(h * q)) + 2;
    const Surface mask(cairo_image_surface_create(CAIRO_FORMAT_A8, mask_width, mask_height));
    if (cairo_surface_status(mask.surface) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    {
        cairo_t* cr = cairo_create(mask.surface);
        cairo_translate(cr, 1.0, 1.0);
        cairo_scale(cr, q, q);
        cairo_translate(cr, -x, -y);
        if (has_hole) {
            // Everything but the hole, shrunk to whole mask pixels so that
            // cairo clips by pixel rectangles.
            auto mask_x = [&](double v) { return (v - x) * q + 1.0; };
            auto mask_y = [&](double v) { return (v - y) * q + 1.0; };
            const double l = std::ceil(mask_x(hole_left)), t = std::ceil(mask_y(hole_top));
            const double r = std::floor(mask_x(hole_right)), b = std::floor(mask_y(hole_bottom));
            cairo_identity_matrix(cr);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_rectangle(cr, 0, 0, mask_width, mask_height);
            if (r > l && b > t) cairo_rectangle(cr, l, t, r - l, b - t);
            cairo_clip(cr);
            cairo_translate(cr, 1.0, 1.0);
            cairo_scale(cr, q, q);
            cairo_translate(cr, -x, -y);
        }
        cairo_set_source_surface(cr, recording.surface, 0.0, 0.0);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    cairo_surface_flush(mask.surface);
    const unsigned char* data = cairo_image_surface_get_data(mask.surface);
    const int stride = cairo_image_surface_get_stride(mask.surface);
    int min_x = mask_width, min_y = mask_height, max_x = -1, max_y = -1;
    for (int row = 0; row < mask_height; ++row) {
        const unsigned char* line = data + static_cast<std::ptrdiff_t>(row) * stride;
        for (int column = 0; column < mask_width; ++column) {
            if (line[column] == 0) continue;
            min_x = std::min(min_x, column);
            max_x = std::max(max_x, column);
            min_y = std::min(min_y, row);
            max_y = std::max(max_y, row);
        }
    }
    if (max_x < 0) {
        if (has_hole) return DrawnExtent{*known, 1.0 / (q * k)};
        return std::nullopt;
    }

    // Mask pixels back to measuring pixels, then to drawing units.
    auto to_drawing_x = [&](double column) { return ((column - 1.0) / q + x) / k + region.x; };
    auto to_drawing_y = [&](double row) { return ((row - 1.0) / q + y) / k + region.y; };
    const double left = to_drawing_x(min_x), right = to_drawing_x(max_x + 1.0);
    const double top = to_drawing_y(min_y), bottom = to_drawing_y(max_y + 1.0);
    Box box{left, top, right - left, bottom - top};
    if (has_hole) {
        const double l = std::min(left, known->x), t = std::min(top, known->y);
        const double r = std::max(right, known->x + known->width), b = std::max(bottom, known->y + known->height);
        box = {l, t, r - l, b - t};
    }
    return DrawnExtent{box, 1.0 / (q * k)};
}

}  // namespace horavelle_core::svg::raster::detail
