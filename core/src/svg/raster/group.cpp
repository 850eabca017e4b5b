// One group of a drawing alone: at the whole drawing's fitted scale, or cut to
// its own layer box.

#include "filter_region.hpp"
#include "fitting.hpp"
#include "internal.hpp"

#include <fmt/format.h>

#include <cmath>

namespace horavelle_core::svg::raster {

namespace xml = horavelle_platform::xml;

namespace {

std::string not_found(std::string_view id) { return fmt::format("Element '{}' not found in SVG", id); }
std::string not_a_group(std::string_view id) { return fmt::format("Element '{}' must be a group <g>", id); }
std::string no_visible_area(std::string_view id) { return fmt::format("Element '{}' has no visible area", id); }

bool in_svg_namespace(const xml::Node& node) {
    return node.namespace_uri.empty() || node.namespace_uri == xml::svg_namespace;
}

std::expected<xml::NodeId, std::string> find_group(const SvgTree::Impl& impl, std::string_view id) {
    const xml::NodeId node = impl.find(id);
    if (node == xml::no_node) return std::unexpected(not_found(id));
    const xml::Node& element = impl.document.node(node);
    if (element.local_name != "g" || !in_svg_namespace(element)) return std::unexpected(not_a_group(id));
    return node;
}

// Declarations that take an ancestor's own effects away while keeping its
// transform: a group drawn alone must not be faded or cut by its parents.
constexpr std::string_view NEUTRAL = "opacity:1!important;clip-path:none!important;mask:none!important;"
                                     "filter:none!important";
constexpr std::string_view NEUTRAL_VIEWPORT = ";overflow:visible!important";

bool may_affect_descendants(const xml::Node& ancestor, bool is_root) {
    if (!is_root && ancestor.local_name == "svg") return true;  // a nested viewport clips
    for (std::string_view name : {"opacity", "clip-path", "mask", "filter", "style", "class"}) {
        if (ancestor.attribute(name)) return true;
    }
    return false;
}

// Edits that neutralise every ancestor of `node`, or none when no ancestor
// could fade, clip, mask or filter it.
std::vector<detail::Edit> ancestor_edits(const SvgTree::Impl& impl, xml::NodeId node) {
    const xml::Document& doc = impl.document;
    const std::vector<xml::NodeId> ancestors = doc.ancestors(node);
    bool needed = impl.has_stylesheet;
    for (xml::NodeId a : ancestors) needed = needed || may_affect_descendants(doc.node(a), a == doc.root_id());
    if (!needed) return {};

    std::vector<detail::Edit> edits;
    for (xml::NodeId a : ancestors) {
        const xml::Node& ancestor = doc.node(a);
        std::string declarations(NEUTRAL);
        if (ancestor.local_name == "svg") declarations += NEUTRAL_VIEWPORT;
        if (const xml::Attribute* style = ancestor.attribute("style")) {
            // Later declarations of equal importance win, so these go last.
            edits.push_back({{style->value_range.end, style->value_range.end}, ";" + declarations});
        } else {
            const std::size_t name_end = ancestor.start_tag.start + 1 + ancestor.local_name.size() +
                                         (ancestor.prefix.empty() ? 0 : ancestor.prefix.size() + 1);
            edits.push_back({{name_end, name_end}, fmt::format(" style=\"{}\"", declarations)});
        }
    }
    return edits;
}

// A librsvg handle on which the group can be drawn alone: the tree's own one
// (held under its lock) or a copy of the text with the ancestors neutralised.
// With a `canvas` box (drawing units), the copy's root viewport is moved to
// cover exactly that box, its top-left corner at the viewport's origin:
// librsvg loses group opacity, masks and filters outside the root viewport,
// and glyphs are often kept outside the visible drawing.
class GroupHandle {
public:
    GroupHandle(const SvgTree::Impl& impl, xml::NodeId node, const detail::Box* canvas = nullptr) {
        std::vector<detail::Edit> edits = ancestor_edits(impl, node);
        if (canvas) {
            for (const xml::ByteRange& cut : impl.cuts) edits.push_back({cut, {}});
            const auto& map = impl.canvas;
            edits.push_back(impl.root_attribute_edit(
                "viewBox", fmt::format("{} {} {} {}", (canvas->x - map.offset_x) / map.scale_x,
                                       (canvas->y - map.offset_y) / map.scale_y, canvas->width / map.scale_x,
                                       canvas->height / map.scale_y)));
            edits.push_back(impl.root_attribute_edit("width", fmt::format("{}", canvas->width)));
            edits.push_back(impl.root_attribute_edit("height", fmt::format("{}", canvas->height)));
            edits.push_back(impl.root_attribute_edit("preserveAspectRatio", "none"));
        } else if (!edits.empty()) {
            edits.insert(edits.end(), impl.base_edits.begin(), impl.base_edits.end());
        }
        if (!edits.empty()) {
            if (auto copy = detail::load_handle(detail::apply_edits(impl.source, std::move(edits)))) {
                own_ = std::move(*copy);
                return;
            }
        }
        lock_ = std::unique_lock(impl.mutex);
        shared_ = impl.handle.get();
    }
    RsvgHandle* get() const { return own_ ? own_.get() : shared_; }

private:
    std::unique_lock<std::mutex> lock_;
    detail::Handle own_;
    RsvgHandle* shared_ = nullptr;
};

// The group's layer box in drawing units: ink with strokes, grown by the reach
// of its filters; none when it draws nothing.
std::optional<detail::Box> layer_box(const SvgTree::Impl& impl, RsvgHandle* handle, xml::NodeId node,
                                     const std::string& fragment) {
    const auto geometry = detail::layer_geometry(handle, fragment.c_str(), impl.width, impl.height,
                                                 impl.work_scale);
    if (!geometry || !geometry->ink.has_area()) return std::nullopt;
    const detail::Box box = detail::grow_by_filters(geometry->ink, geometry->logical, detail::filter_reach(impl, node));
    if (!box.has_area() || !std::isfinite(box.x + box.y + box.width + box.height)) return std::nullopt;
    return box;
}

bool render_layer(RsvgHandle* handle, cairo_t* cr, const std::string& fragment, const RsvgRectangle& viewport) {
    GError* raw_error = nullptr;
    const gboolean ok = rsvg_handle_render_layer(handle, cr, fragment.c_str(), &viewport, &raw_error);
    detail::Error error(raw_error);
    return ok;
}

}  // namespace

std::expected<Pixmap, std::string> render_group_at_window_scale(const SvgTree& tree, std::string_view id,
                                                                std::uint32_t width, std::uint32_t height) {
    const SvgTree::Impl& impl = tree.impl();
    const auto node = find_group(impl, id);
    if (!node) return std::unexpected(node.error());
    const detail::Fit fit = detail::fit(impl.width, impl.height, width, height);
    Pixmap pixmap = detail::new_pixmap(fit.pixels);

    const std::string fragment = fmt::format("#{}", id);
    const GroupHandle handle(impl, *node);
    if (!layer_box(impl, handle.get(), *node, fragment)) return std::unexpected(no_visible_area(id));
    if (!(fit.scale > 0) || !std::isfinite(fit.scale)) return pixmap;  // a target of no size
    {
        detail::CairoCanvas canvas(pixmap, false);
        if (!canvas.ok()) return std::unexpected(no_visible_area(id));
        cairo_scale(canvas.cr(), fit.stretch_x, fit.stretch_y);
        const RsvgRectangle viewport{0.0, 0.0, double(impl.width) * fit.scale, double(impl.height) * fit.scale};
        if (!render_layer(handle.get(), canvas.cr(), fragment, viewport)) return std::unexpected(no_visible_area(id));
    }
    return pixmap;
}

std::expected<GroupRaster, std::string> render_group_cropped(const SvgTree& tree, std::string_view id, float scale) {
    const SvgTree::Impl& impl = tree.impl();
    const auto node = find_group(impl, id);
    if (!node) return std::unexpected(node.error());

    const std::string fragment = fmt::format("#{}", id);
    std::optional<detail::Box> box;
    {
        const GroupHandle handle(impl, *node);
        box = layer_box(impl, handle.get(), *node, fragment);
    }
    if (!box) return std::unexpected(no_visible_area(id));
    const RectF bounds = box->to_rect();
    const std::uint32_t pixel_width = detail::truncate_to_u32(std::ceil((bounds.right - bounds.left) * scale));
    const std::uint32_t pixel_height = detail::truncate_to_u32(std::ceil((bounds.bottom - bounds.top) * scale));
    if (pixel_width > MAX_RENDER_SIDE || pixel_height > MAX_RENDER_SIDE ||
        std::uint64_t{pixel_width} * pixel_height > MAX_CROPPED_PIXELS) {
        return std::unexpected(no_visible_area(id));
    }
    auto created = Pixmap::create(pixel_width, pixel_height);
    if (!created) return std::unexpected(no_visible_area(id));
    Pixmap pixmap = std::move(*created);
    {
        const bool inside_canvas = box->x >= 0 && box->y >= 0 && box->x + box->width <= impl.width &&
                                   box->y + box->height <= impl.height;
        const detail::Box canvas{bounds.left, bounds.top, double(bounds.right) - bounds.left,
                                 double(bounds.bottom) - bounds.top};
        const GroupHandle handle(impl, *node, inside_canvas ? nullptr : &canvas);
        detail::CairoCanvas cairo(pixmap, false);
        if (!cairo.ok()) return std::unexpected(no_visible_area(id));
        // The box's top-left corner lands on pixel (0, 0).
        const RsvgRectangle viewport =
            inside_canvas ? RsvgRectangle{-double(bounds.left) * scale, -double(bounds.top) * scale,
                                          double(impl.width) * scale, double(impl.height) * scale}
                          : RsvgRectangle{0.0, 0.0, canvas.width * scale, canvas.height * scale};
        if (!render_layer(handle.get(), cairo.cr(), fragment, viewport)) return std::unexpected(no_visible_area(id));
    }

    // The box around the pixels that are more than faint.
    const std::uint32_t w = pixmap.width();
    const std::span<const std::uint8_t> data = pixmap.data();
    std::uint32_t min_x = w, min_y = pixmap.height(), max_x = 0, max_y = 0;
    bool any = false;
    for (std::size_t i = 0, n = data.size() / 4; i < n; ++i) {
        if (data[i * 4 + 3] < 16) continue;
        const auto x = static_cast<std::uint32_t>(i % w);
        const auto y = static_cast<std::uint32_t>(i / w);
        any = true;
        min_x = std::min(min_x, x);
        min_y = std::min(min_y, y);
        max_x = std::max(max_x, x + 1);
        max_y = std::max(max_y, y + 1);
    }
    if (!any) return std::unexpected(no_visible_area(id));
    const RectF visible{bounds.left + float(min_x) / scale, bounds.top + float(min_y) / scale,
                        bounds.left + float(max_x) / scale, bounds.top + float(max_y) / scale};
    return GroupRaster{std::move(pixmap), PointF{bounds.left, bounds.top}, visible};
}

}  // namespace horavelle_core::svg::raster
