// One group of a drawing alone: at the whole drawing's fitted scale, or cut to
// its own layer box.

#include "extent.hpp"
#include "filter_region.hpp"
#include "fitting.hpp"
#include "internal.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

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

// Edits that turn every `switch` ancestor into a plain group: librsvg draws
// nothing of a switch's child drawn alone, and the group is the child the
// switch shows (or it would not be asked for).
std::vector<detail::Edit> switch_edits(const SvgTree::Impl& impl, xml::NodeId node) {
    const xml::Document& doc = impl.document;
    std::vector<detail::Edit> edits;
    for (xml::NodeId a : doc.ancestors(node)) {
        const xml::Node& ancestor = doc.node(a);
        if (ancestor.local_name != "switch" || !in_svg_namespace(ancestor)) continue;
        const std::size_t name_size = ancestor.local_name.size() + (ancestor.prefix.empty() ? 0 : ancestor.prefix.size() + 1);
        const std::size_t open = ancestor.start_tag.start + 1;
        const std::string_view element = ancestor.range.in(impl.source);
        const std::size_t end_tag = element.rfind("</");
        if (end_tag == std::string_view::npos || end_tag + 2 + name_size > element.size()) continue;
        const std::size_t close = ancestor.range.start + end_tag + 2;
        const std::string name = ancestor.prefix.empty() ? "g" : ancestor.prefix + ":g";
        edits.push_back({{open, open + name_size}, name});
        edits.push_back({{close, close + name_size}, name});
    }
    return edits;
}

// Properties under which librsvg may draw an element, or what it refers to,
// on an intermediate surface.
constexpr std::string_view ISOLATING[] = {"opacity", "filter", "mask", "clip-path", "mix-blend-mode", "isolation",
                                          "marker", "marker-start", "marker-mid", "marker-end"};

// Whether a style attribute declares any of those properties. One with a
// comment or an escape, which could hide a name, counts as declaring them.
bool isolating_style(std::string_view style) {
    if (style.find_first_of("/\\") != std::string_view::npos) return true;
    while (!style.empty()) {
        const auto semicolon = style.find(';');
        std::string_view name = style.substr(0, std::min(semicolon, style.find(':')));
        style = semicolon == std::string_view::npos ? std::string_view{} : style.substr(semicolon + 1);
        const auto first = name.find_first_not_of(" \t\r\n\f");
        if (first == std::string_view::npos) continue;
        name = name.substr(first, name.find_last_not_of(" \t\r\n\f") - first + 1);
        // Property names are matched without regard to ASCII case.
        const auto same = [name](std::string_view property) {
            return std::ranges::equal(name, property, [](char a, char b) { return (a | 0x20) == b; });
        };
        if (std::ranges::any_of(ISOLATING, same)) return true;
    }
    return false;
}

// Whether librsvg may draw part of the group on an intermediate surface as
// large as the viewport (opacity, masks, filters, blending, isolation,
// markers, in attributes or styles, or whatever a style sheet may set),
// following `use` references. Such a surface covers only the root viewport:
// what lies outside it is lost.
bool may_isolate(const SvgTree::Impl& impl, xml::NodeId group) {
    if (impl.has_stylesheet) return true;
    const xml::Document& doc = impl.document;
    std::vector<xml::NodeId> pending{group};
    std::unordered_set<xml::NodeId> visited{group};
    while (!pending.empty()) {
        const xml::NodeId top = pending.back();
        pending.pop_back();
        for (xml::NodeId i = top, end = doc.node(top).subtree_end; i < end; ++i) {
            const xml::Node& node = doc.node(i);
            if (!node.is_element()) continue;
            for (std::string_view name : ISOLATING) {
                if (node.attribute(name)) return true;
            }
            if (const auto style = node.attribute_value("style"); style && isolating_style(*style)) return true;
            const xml::Attribute* href = node.local_name == "use" ? node.href() : nullptr;
            if (!href || !href->value.starts_with('#')) continue;
            const xml::NodeId target = impl.find(std::string_view(href->value).substr(1));
            if (target != xml::no_node && visited.insert(target).second) pending.push_back(target);
        }
    }
    return false;
}

// Copies of the text parsed for the groups of one call, by the text they were
// parsed from: the glyphs of one set usually need the very same copy.
class HandleCache {
public:
    // The parsed copy of `text`, or null when librsvg refuses it.
    RsvgHandle* get(std::string text) {
        if (const auto found = handles_.find(text); found != handles_.end()) return found->second.get();
        auto loaded = detail::load_handle(text);
        if (!loaded) return nullptr;
        return handles_.emplace(std::move(text), std::move(*loaded)).first->second.get();
    }

private:
    std::unordered_map<std::string, detail::Handle> handles_;
};

// A librsvg handle on which the group can be drawn alone, and the region
// (drawing units) that its root viewport covers. It is the tree's own handle
// (held under its lock) when nothing needs changing; otherwise a copy of the
// text with the ancestors neutralised. With a `region` other than the
// drawing's canvas, the copy's root becomes a nested viewport inside an outer
// one that covers the region: the drawing keeps its own viewBox, width and
// height, so percentages and gradients resolve as in the whole drawing,
// while librsvg, which keeps group opacity, masks and filters only inside the
// outermost viewport, keeps them over the whole region.
class GroupHandle {
public:
    GroupHandle(const SvgTree::Impl& impl, xml::NodeId node, const detail::Box* region = nullptr,
                HandleCache* cache = nullptr)
        : region_(region ? *region : canvas_of(impl)) {
        std::vector<detail::Edit> edits = ancestor_edits(impl, node);
        for (detail::Edit& edit : switch_edits(impl, node)) edits.push_back(std::move(edit));
        if (region) {
            const xml::Node& root = impl.document.root();
            const double u = impl.work_scale;  // the root's width and height units per drawing unit
            edits.push_back({{root.start_tag.start, root.start_tag.start},
                             fmt::format(R"(<wrap:svg xmlns:wrap="{}" width="{}" height="{}" viewBox="{} {} {} {}" )"
                                         R"(preserveAspectRatio="none">)",
                                         xml::svg_namespace, region->width * u, region->height * u, region->x * u,
                                         region->y * u, region->width * u, region->height * u)});
            edits.push_back({{root.range.end, root.range.end}, "</wrap:svg>"});
            edits.push_back(impl.root_attribute_edit("x", "0"));
            edits.push_back(impl.root_attribute_edit("y", "0"));
            edits.push_back(impl.root_attribute_edit("overflow", "visible"));
        }
        if (!edits.empty()) {
            edits.insert(edits.end(), impl.base_edits.begin(), impl.base_edits.end());
            std::string text = detail::apply_edits(impl.source, std::move(edits));
            if (cache) {
                if ((borrowed_ = cache->get(std::move(text)))) return;
            } else if (auto copy = detail::load_handle(text)) {
                own_ = std::move(*copy);
                return;
            }
            region_ = canvas_of(impl);
        }
        lock_ = std::unique_lock(impl.mutex);
        shared_ = impl.handle.get();
    }
    RsvgHandle* get() const { return own_ ? own_.get() : borrowed_ ? borrowed_ : shared_; }
    const detail::Box& region() const { return region_; }

    static detail::Box canvas_of(const SvgTree::Impl& impl) { return {0.0, 0.0, impl.width, impl.height}; }

    // Draws the group with drawing units mapped to pixels by p * scale + offset.
    bool draw(cairo_t* cr, const std::string& fragment, double scale, double offset_x, double offset_y) const {
        const RsvgRectangle viewport{region_.x * scale + offset_x, region_.y * scale + offset_y,
                                     region_.width * scale, region_.height * scale};
        GError* raw_error = nullptr;
        const gboolean ok = rsvg_handle_render_layer(get(), cr, fragment.c_str(), &viewport, &raw_error);
        detail::Error error(raw_error);
        return ok;
    }

private:
    detail::Box region_;
    std::unique_lock<std::mutex> lock_;
    detail::Handle own_;
    RsvgHandle* borrowed_ = nullptr;  // from a HandleCache that outlives this
    RsvgHandle* shared_ = nullptr;
};

bool contains(const detail::Box& outer, const detail::Box& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

detail::Box unite(const detail::Box& a, const detail::Box& b) {
    const double left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const double right = std::max(a.x + a.width, b.x + b.width), bottom = std::max(a.y + a.height, b.y + b.height);
    return {left, top, right - left, bottom - top};
}

bool finite(const detail::Box& box) { return std::isfinite(box.x + box.y + box.width + box.height); }

std::optional<detail::Box> either(const std::optional<detail::Box>& a, const std::optional<detail::Box>& b) {
    if (a && b) return unite(*a, *b);
    return a ? a : b;
}

// What librsvg itself says of a group. Its ink box (strokes included) is
// exact where librsvg knows the group's drawing, but leaves out markers,
// images and the outer half of strokes in very small drawings; the box of the
// geometry does hold images.
struct Sighting {
    std::optional<detail::Box> ink;
    std::optional<detail::Box> geometry;
    std::optional<detail::Box> known;  // the ink box grown by the reach of the group's filters

    // Where librsvg sees the group draw, filter effects included.
    std::optional<detail::Box> seen() const { return either(known, geometry); }
    // The same without the filter effects, whose regions may be far larger
    // than what they draw.
    std::optional<detail::Box> core() const { return either(ink, geometry); }
};

Sighting sight(const SvgTree::Impl& impl, RsvgHandle* handle, xml::NodeId node, const std::string& fragment) {
    Sighting sighting;
    const auto geometry = detail::layer_geometry(handle, fragment.c_str(), impl.width, impl.height,
                                                 impl.work_scale);
    if (!geometry) return sighting;
    if (geometry->logical.has_area() && finite(geometry->logical)) sighting.geometry = geometry->logical;
    if (!geometry->ink.has_area() || !finite(geometry->ink)) return sighting;
    sighting.ink = geometry->ink;
    const detail::Box box = detail::grow_by_filters(geometry->ink, geometry->logical, detail::filter_reach(impl, node));
    if (box.has_area() && finite(box)) sighting.known = box;
    return sighting;
}

// A rectangle of whole pixels at one scale: pixel column c covers drawing
// units [c / scale, (c + 1) / scale). Pictures drawn on such rectangles at one
// scale share one pixel grid, so the pixels found drawn on one of them are
// the pixels a picture of a smaller rectangle around them shows.
struct PixelBox {
    double left = 0, top = 0, right = 0, bottom = 0;  // whole numbers
    double width() const { return right - left; }
    double height() const { return bottom - top; }
    detail::Box in_units(double scale) const { return {left / scale, top / scale, width() / scale, height() / scale}; }
    // The top-left corner in drawing units, as a caller receives it. A
    // picture is drawn with exactly this corner at its pixel (0, 0), so that
    // whoever places it by its corner places it where it was drawn.
    PointF corner(double scale) const { return {static_cast<float>(left / scale), static_cast<float>(top / scale)}; }
};

// The whole pixels that cover `box`, and `margin` pixels more on every side.
PixelBox covering(const detail::Box& box, double scale, double margin) {
    return {std::floor(box.x * scale) - margin, std::floor(box.y * scale) - margin,
            std::ceil((box.x + box.width) * scale) + margin, std::ceil((box.y + box.height) * scale) + margin};
}

// Whether a picture of the box can be drawn and kept: it lies where doubles
// still count whole pixels exactly, within cairo's side limit and the most
// pixels a group may ask for.
bool drawable(const PixelBox& box) {
    constexpr double FAR = 0x1p40;
    for (const double v : {box.left, box.top, box.right, box.bottom}) {
        if (!(std::abs(v) <= FAR)) return false;
    }
    return box.width() >= 1 && box.height() >= 1 && box.width() <= MAX_RENDER_SIDE &&
           box.height() <= MAX_RENDER_SIDE && box.width() * box.height() <= double(MAX_CROPPED_PIXELS);
}

// Draws one group alone at one scale on pictures that each cover a PixelBox,
// the way the whole drawing is drawn: onto a cairo image surface, under a
// root viewport whose corner lies on the pixel grid. librsvg draws a group's
// opacity, masks and filters through intermediate surfaces that start at that
// corner (so they are not resampled) and that cover only that viewport.
// Such a group is drawn on the drawing's canvas where the picture lies on it,
// else on a copy whose root viewport is a region around the picture. Any
// other group is drawn on the canvas wherever it lies: nothing of it is lost
// outside the viewport, and the pictures of one group, or of the glyphs of a
// set, are then all drawn the same way, pixel for pixel.
class GroupPainter {
public:
    GroupPainter(const SvgTree::Impl& impl, xml::NodeId node, const std::string& fragment, double scale,
                 HandleCache* cache)
        : impl_(impl), node_(node), fragment_(fragment), scale_(scale), cache_(cache),
          isolates_(may_isolate(impl, node)) {
        const detail::Box canvas = GroupHandle::canvas_of(impl);
        canvas_fits_ = canvas.width * scale <= MAX_RENDER_SIDE && canvas.height * scale <= MAX_RENDER_SIDE;
    }

    // The picture of `box` (which must be drawable), drawn with the corner of
    // `anchor` exactly at that box's pixel; none when cairo or librsvg
    // refuses it.
    std::optional<Pixmap> paint(const PixelBox& box, const PixelBox& anchor) {
        const detail::Box units = box.in_units(scale_);
        const bool on_canvas = isolates_ ? canvas_fits_ && contains(GroupHandle::canvas_of(impl_), units)
                                         : within_cairo_range(box);
        if (!handle_ || (on_canvas ? !on_canvas_ : !contains(handle_->region(), units))) {
            handle_.reset();  // it may hold the tree's lock
            on_canvas_ = on_canvas;
            if (on_canvas) {
                handle_.emplace(impl_, node_, nullptr, cache_);
            } else {
                // Room to grow into without parsing the text again, at little
                // cost for librsvg's intermediate surfaces, which cover it all.
                const double room = std::ceil(std::max(box.width(), box.height()) / 8.0);
                const detail::Box region =
                    PixelBox{box.left - room, box.top - room, box.right + room, box.bottom + room}.in_units(scale_);
                handle_.emplace(impl_, node_, &region, cache_);
            }
        }
        auto pixmap = Pixmap::create(static_cast<std::uint32_t>(box.width()), static_cast<std::uint32_t>(box.height()));
        if (!pixmap) return std::nullopt;
        {
            detail::CairoCanvas cairo(*pixmap, false);
            if (!cairo.ok()) return std::nullopt;
            const PointF corner = anchor.corner(scale_);
            handle_->draw(cairo.cr(), fragment_, scale_, anchor.left - box.left - double(corner.x) * scale_,
                          anchor.top - box.top - double(corner.y) * scale_);
        }
        return pixmap;
    }

private:
    // Whether the canvas's viewport, placed for this picture, stays well
    // inside the range of cairo's fixed-point coordinates.
    bool within_cairo_range(const PixelBox& box) const {
        constexpr double RANGE = 0x1p22;  // pixels
        const detail::Box canvas = GroupHandle::canvas_of(impl_);
        return std::abs(box.left) <= RANGE && std::abs(box.top) <= RANGE && std::abs(box.right) <= RANGE &&
               std::abs(box.bottom) <= RANGE && canvas.width * scale_ <= RANGE && canvas.height * scale_ <= RANGE;
    }

    const SvgTree::Impl& impl_;
    xml::NodeId node_;
    const std::string& fragment_;
    double scale_;
    HandleCache* cache_;
    bool isolates_ = false;
    bool canvas_fits_ = false;
    bool on_canvas_ = false;
    std::optional<GroupHandle> handle_;
};

// A group drawn alone at one scale: the picture and the box it covers.
struct Drawn {
    Pixmap pixmap;
    PixelBox box;
};

// `picture` cut down to `part`.
std::optional<Pixmap> cut(const Pixmap& picture, const detail::PixelExtent& part) {
    auto out = Pixmap::create(part.right - part.left, part.bottom - part.top);
    if (!out) return std::nullopt;
    for (std::uint32_t y = 0; y < out->height(); ++y) {
        const std::size_t from = (std::size_t{part.top + y} * picture.width() + part.left) * 4;
        std::copy_n(picture.data().begin() + from, out->stride(), out->data().begin() + y * out->stride());
    }
    return out;
}

// The group's layer box is what it really draws at the scale asked for: the
// group is drawn on a picture around where librsvg sees it, with a margin;
// where its pixels reach the picture's border it is drawn again on a larger
// one, until nothing reaches the border. A picture that would grow past what
// a group may ask for (or the rounds that may take) means no box: a face's
// group is untrusted. The first picture of a group whose filter regions are
// undrawably large covers only what it draws before its filters.
//
// The pixels are those of a picture drawn with the box's corner exactly where
// the caller will take it to be: the picture around librsvg's box is drawn
// so, and where the drawn pixels fill that box (librsvg's box was right) it
// is cut down to them; otherwise the group is drawn once more on their box.
std::optional<Drawn> draw_alone(const SvgTree::Impl& impl, xml::NodeId node, const std::string& fragment,
                                double scale, const Sighting& sighting, HandleCache* cache) {
    if (!(scale > 0) || !std::isfinite(scale)) return std::nullopt;
    constexpr double MARGIN = 2;  // pixels
    constexpr int ROUNDS = 12;
    const std::optional<detail::Box> seen = sighting.seen();
    PixelBox guess = covering(seen ? *seen : GroupHandle::canvas_of(impl), scale, 0);
    if (!drawable(guess) && sighting.core()) guess = covering(*sighting.core(), scale, 0);
    PixelBox box{guess.left - MARGIN, guess.top - MARGIN, guess.right + MARGIN, guess.bottom + MARGIN};
    GroupPainter painter(impl, node, fragment, scale, cache);
    for (int round = 0; round < ROUNDS && drawable(box); ++round) {
        auto picture = painter.paint(box, guess);
        if (!picture) return std::nullopt;
        const auto extent = detail::drawn_extent(*picture);
        if (!extent) return std::nullopt;
        if (!extent->reaches_border()) {
            const PixelBox drawn{box.left + extent->left, box.top + extent->top, box.left + extent->right,
                                 box.top + extent->bottom};
            auto pixmap = drawn.left == guess.left && drawn.top == guess.top ? cut(*picture, *extent)
                                                                               : painter.paint(drawn, drawn);
            if (!pixmap) return std::nullopt;
            return Drawn{std::move(*pixmap), drawn};
        }
        const double across = std::max(16.0, std::ceil(box.width() / 2));
        const double down = std::max(16.0, std::ceil(box.height() / 2));
        if (extent->reaches_left) box.left -= across;
        if (extent->reaches_right) box.right += across;
        if (extent->reaches_top) box.top -= down;
        if (extent->reaches_bottom) box.bottom += down;
    }
    return std::nullopt;
}

// The scale at which a drawing's longer side is 256 pixels: enough to tell
// whether a group draws anything where no target scale is given.
double looking_scale(const SvgTree::Impl& impl) { return 256.0 / std::max(impl.width, impl.height); }

}  // namespace

std::expected<Pixmap, std::string> render_group_at_window_scale(const SvgTree& tree, std::string_view id,
                                                                std::uint32_t width, std::uint32_t height) {
    const SvgTree::Impl& impl = tree.impl();
    const auto node = find_group(impl, id);
    if (!node) return std::unexpected(node.error());
    const detail::Fit fit = detail::fit(impl.width, impl.height, width, height);
    Pixmap pixmap = detail::new_pixmap(fit.pixels);
    if (!detail::shown_by_switches(impl, *node)) return std::unexpected(no_visible_area(id));

    const std::string fragment = fmt::format("#{}", id);
    const bool valid_scale = fit.scale > 0 && std::isfinite(fit.scale);
    // The picture is the drawing's own canvas: drawn on a handle whose root
    // viewport is that canvas, the group keeps exactly what the whole drawing
    // keeps of it.
    std::optional<GroupHandle> handle(std::in_place, impl, *node);
    const Sighting sighting = sight(impl, handle->get(), *node, fragment);
    if (!sighting.known) {
        // librsvg sees nothing drawn (a group of images, say): only a picture tells.
        handle.reset();
        if (!draw_alone(impl, *node, fragment, valid_scale ? fit.scale : looking_scale(impl), sighting, nullptr)) {
            return std::unexpected(no_visible_area(id));
        }
        handle.emplace(impl, *node);
    }
    if (!valid_scale) return pixmap;  // a target of no size
    {
        detail::CairoCanvas cairo(pixmap, false);
        if (!cairo.ok()) return std::unexpected(no_visible_area(id));
        cairo_scale(cairo.cr(), fit.stretch_x, fit.stretch_y);
        if (!handle->draw(cairo.cr(), fragment, fit.scale, 0.0, 0.0)) return std::unexpected(no_visible_area(id));
    }
    return pixmap;
}

namespace {

// render_group_cropped of one group; parsed copies of the text come from the
// cache of a caller that crops several groups, when there is one.
std::expected<GroupRaster, std::string> crop(const SvgTree::Impl& impl, std::string_view id, float scale,
                                             HandleCache* cache) {
    const auto node = find_group(impl, id);
    if (!node) return std::unexpected(node.error());
    if (!detail::shown_by_switches(impl, *node)) return std::unexpected(no_visible_area(id));

    const std::string fragment = fmt::format("#{}", id);
    Sighting sighting;
    {
        const GroupHandle plain(impl, *node, nullptr, cache);
        sighting = sight(impl, plain.get(), *node, fragment);
    }
    auto drawn = draw_alone(impl, *node, fragment, scale, sighting, cache);
    if (!drawn) return std::unexpected(no_visible_area(id));
    const Pixmap& pixmap = drawn->pixmap;
    const PointF origin = drawn->box.corner(scale);

    // The box around the pixels that are more than faint: row by row, the
    // first such pixel from the left and, past what the box already holds,
    // the last from the right.
    const std::uint32_t w = pixmap.width();
    const std::span<const std::uint8_t> data = pixmap.data();
    std::uint32_t min_x = w, min_y = pixmap.height(), max_x = 0, max_y = 0;
    bool any = false;
    for (std::uint32_t y = 0; y < pixmap.height(); ++y) {
        const std::uint8_t* row = data.data() + std::size_t{y} * w * 4;
        const auto faint = [row](std::uint32_t x) { return row[std::size_t{x} * 4 + 3] < 16; };
        std::uint32_t left = 0;
        while (left < w && faint(left)) ++left;
        if (left == w) continue;
        std::uint32_t right = w;
        while (right > std::max(left + 1, max_x) && faint(right - 1)) --right;
        any = true;
        min_x = std::min(min_x, left);
        max_x = std::max(max_x, right);
        min_y = std::min(min_y, y);
        max_y = y + 1;
    }
    if (!any) return std::unexpected(no_visible_area(id));
    const RectF visible{origin.x + float(min_x) / scale, origin.y + float(min_y) / scale,
                        origin.x + float(max_x) / scale, origin.y + float(max_y) / scale};
    return GroupRaster{std::move(drawn->pixmap), origin, visible};
}

}  // namespace

std::expected<GroupRaster, std::string> render_group_cropped(const SvgTree& tree, std::string_view id, float scale) {
    return crop(tree.impl(), id, scale, nullptr);
}

std::expected<std::vector<GroupRaster>, std::string> render_groups_cropped(const SvgTree& tree,
                                                                           std::span<const std::string> ids,
                                                                           float scale) {
    // The glyphs of a set usually share their ancestors, and so one copy of
    // the text with those neutralised.
    HandleCache cache;
    std::vector<GroupRaster> rasters;
    rasters.reserve(ids.size());
    for (const std::string& id : ids) {
        auto raster = crop(tree.impl(), id, scale, &cache);
        if (!raster) return std::unexpected(std::move(raster.error()));
        rasters.push_back(std::move(*raster));
    }
    return rasters;
}

}  // namespace horavelle_core::svg::raster
