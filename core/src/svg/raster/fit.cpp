// The whole drawing: fitting into a target and drawing it there.

#include "internal.hpp"
#include "fitting.hpp"

#include "horavelle_platform/fatal.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace horavelle_core::svg::raster {

namespace detail {

// Converting a float outside the range of the integer type is undefined in C++, so both ends are
// handled before the cast. The upper limit is 2^32, which a float holds exactly, unlike 2^32 - 1.
// Fractions are cut off: 2.9 gives 2.
std::uint32_t truncate_to_u32(float value) {
    if (!(value > 0)) return 0;  // negative or not a number
    if (value >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

// The smaller of the two ratios is taken, so the drawing keeps its proportions and fits on both
// sides. A 200 x 100 drawing in a 300 x 300 target has ratios 1.5 and 3, which gives scale 1.5 and
// size 300 x 150.
Fit fit(float width, float height, std::uint32_t target_width, std::uint32_t target_height) {
    const float sx = static_cast<float>(target_width) / width;
    const float sy = static_cast<float>(target_height) / height;
    // Zero divided by zero is not a number. The other side's ratio then decides alone, because
    // std::min would give a result that depends on the order of its arguments.
    const float s = std::isnan(sx) ? sy : std::isnan(sy) ? sx : std::min(sx, sy);
    Fit result;
    result.scale = s;
    result.size = {truncate_to_u32(width * s), truncate_to_u32(s * height)};
    // Cairo draws into nothing larger than MAX_RENDER_SIDE a side and a pixel
    // map needs at least one pixel: a side outside that range is drawn
    // stretched or squeezed to fill the side it is kept at.
    result.pixels = {std::clamp<std::uint32_t>(result.size.width, 1, MAX_RENDER_SIDE),
                     std::clamp<std::uint32_t>(result.size.height, 1, MAX_RENDER_SIDE)};
    // The stretch differs from 1 only on a side that was clamped. A 1000 x 1 drawing in a 100 x
    // 100 target has scale 0.1 and a fitted height of 0.1, truncated to 0 and kept at 1 pixel, so
    // stretch_y is about 10. A fitted side that is zero or not a number keeps 1, which avoids
    // dividing by it.
    const double fitted_width = double(width) * s;
    const double fitted_height = double(height) * s;
    result.stretch_x = result.pixels.width == result.size.width || !(fitted_width > 0)
                           ? 1.0
                           : result.pixels.width / fitted_width;
    result.stretch_y = result.pixels.height == result.size.height || !(fitted_height > 0)
                           ? 1.0
                           : result.pixels.height / fitted_height;
    return result;
}

Pixmap new_pixmap(PixelSize size) {
    auto pixmap = Pixmap::create(size.width, size.height);
    if (!pixmap) horavelle_platform::fatal(fmt::format("Cannot allocate a pixel map of {} x {}", size.width, size.height));
    return std::move(*pixmap);
}

}  // namespace detail

PixelSize fitted_size(const SvgTree& tree, std::uint32_t width, std::uint32_t height) {
    return fitted_size(SizeF{tree.width(), tree.height()}, width, height);
}

PixelSize fitted_size(SizeF drawing, std::uint32_t width, std::uint32_t height) {
    // This is the size before clamping, so a side may be 0 or exceed MAX_RENDER_SIDE, unlike the
    // pixel map that render_tree_to_fit returns.
    return detail::fit(drawing.width, drawing.height, width, height).size;
}

std::expected<PixelSize, std::string> fitted_svg_size(std::string_view svg_text, std::uint32_t width,
                                                      std::uint32_t height) {
    auto tree = parse_svg_tree(svg_text);
    if (!tree) return std::unexpected(tree.error());
    return fitted_size(*tree, width, height);
}

Pixmap render_tree_to_fit(const SvgTree& tree, std::uint32_t width, std::uint32_t height) {
    const SvgTree::Impl& impl = tree.impl();
    const detail::Fit fit = detail::fit(impl.width, impl.height, width, height);
    Pixmap pixmap = detail::new_pixmap(fit.pixels);
    // The first test also catches a scale that is not a number, the second an infinite one. The
    // pixel map is then returned with nothing drawn on it.
    if (!(fit.scale > 0) || !std::isfinite(fit.scale)) return pixmap;
    {
        // The inner block destroys the canvas and releases the lock before the pixel map is
        // returned.
        detail::CairoCanvas canvas(pixmap, false);
        if (!canvas.ok()) return pixmap;
        cairo_scale(canvas.cr(), fit.stretch_x, fit.stretch_y);
        // The viewport is given in pixels, never in the drawing's own units, so
        // a drawing of huge size never reaches cairo's fixed-point limits.
        const RsvgRectangle viewport{0.0, 0.0, double(impl.width) * fit.scale, double(impl.height) * fit.scale};
        // The tree's one librsvg handle is shared by its callers, so every use of it in these
        // functions happens under the tree's mutex.
        std::lock_guard lock(impl.mutex);
        GError* raw_error = nullptr;
        rsvg_handle_render_document(impl.handle.get(), canvas.cr(), &viewport, &raw_error);
        // A rendering error is not passed on: the caller gets the pixel map with whatever was
        // drawn until then.
        detail::Error error(raw_error);
    }
    return pixmap;
}

Pixmap render_svg_to_fit(std::string_view svg_text, std::uint32_t width, std::uint32_t height) {
    auto tree = parse_svg_tree(svg_text);
    // Text that does not parse is fatal here. Callers that need the error as a value can use
    // parse_svg_tree and render_tree_to_fit themselves.
    if (!tree) horavelle_platform::fatal(fmt::format("Failed to parse SVG: {}", tree.error()));
    return render_tree_to_fit(*tree, width, height);
}

std::optional<RectF> drawing_bounds(const SvgTree& tree) {
    const SvgTree::Impl& impl = tree.impl();
    std::lock_guard lock(impl.mutex);
    // The null id asks for the whole document rather than one element. The mutex is already held,
    // as the call uses the handle.
    const auto geometry = detail::layer_geometry(impl.handle.get(), nullptr, impl.width, impl.height,
                                                 impl.work_scale);
    if (!geometry || !geometry->ink.has_area()) return std::nullopt;
    return geometry->ink.to_rect();
}

void render_tree_onto(const SvgTree& tree, Pixmap& target, const Transform& transform) {
    const SvgTree::Impl& impl = tree.impl();
    detail::CairoCanvas canvas(target, true);
    if (!canvas.ok()) return;
    // The initialiser is positional and follows cairo's field order, xx, yx, xy, yy, x0, y0, so
    // the two middle terms must not be swapped.
    const cairo_matrix_t matrix{transform.xx, transform.yx, transform.xy, transform.yy, transform.x0, transform.y0};
    cairo_set_matrix(canvas.cr(), &matrix);
    if (cairo_status(canvas.cr()) != CAIRO_STATUS_SUCCESS) return;  // a singular transform draws nothing
    // Here the viewport is in the drawing's own units and the matrix alone does the scaling,
    // whereas render_tree_to_fit puts the scale into the viewport.
    const RsvgRectangle viewport{0.0, 0.0, double(impl.width), double(impl.height)};
    std::lock_guard lock(impl.mutex);
    GError* raw_error = nullptr;
    rsvg_handle_render_document(impl.handle.get(), canvas.cr(), &viewport, &raw_error);
    detail::Error error(raw_error);
}

}  // namespace horavelle_core::svg::raster
