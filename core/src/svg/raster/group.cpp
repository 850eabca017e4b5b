// One group of a drawing alone: at the whole drawing's fitted scale, or cut to
// its own layer box.

#include "extent.hpp"
#include "filter_region.hpp"
#include "fitting.hpp"
#include "internal.hpp"

#include <fmt/format.h>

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

// Whether librsvg may draw part of the group on an intermediate surface as
// large as the viewport (opacity, masks, filters, blending, isolation,
// markers, or whatever a style may set), following `use` references. Such a
// surface is resampled onto the picture where the viewport's corner falls
// between pixels, so the picture of such a group depends on the viewport it
// is drawn in.
bool may_isolate(const SvgTree::Impl& impl, xml::NodeId group) {
    if (impl.has_stylesheet) return true;
    constexpr std::string_view isolating[] = {"opacity", "filter",     "mask",         "clip-path",  "style",
                                              "mix-blend-mode", "isolation", "marker", "marker-start", "marker-mid",
                                              "marker-end"};
    const xml::Document& doc = impl.document;
    std::vector<xml::NodeId> pending{group};
    std::unordered_set<xml::NodeId> visited{group};
    while (!pending.empty()) {
        const xml::NodeId top = pending.back();
        pending.pop_back();
        for (xml::NodeId i = top, end = doc.node(top).subtree_end; i < end; ++i) {
            const xml::Node& node = doc.node(i);
            if (!node.is_element()) continue;
            for (std::string_view name : isolating) {
                if (node.attribute(name)) return true;
            }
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

bool same(const detail::Box& a, const detail::Box& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool contains(const detail::Box& outer, const detail::Box& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

detail::Box unite(const detail::Box& a, const detail::Box& b) {
    const double left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const double right = std::max(a.x + a.width, b.x + b.width), bottom = std::max(a.y + a.height, b.y + b.height);
    return {left, top, right - left, bottom - top};
}

detail::Box grow(const detail::Box& box, double by) {
    return {box.x - by, box.y - by, box.width + 2 * by, box.height + 2 * by};
}

bool finite(const detail::Box& box) { return std::isfinite(box.x + box.y + box.width + box.height); }

// librsvg's box of the group: ink with strokes, grown by the reach of its
// filters. Exact where librsvg knows the group's drawing; it misses markers,
// images, and strokes of very small drawings. `geometry` gets the box of the
// group's geometry, which does hold images, when there is one.
std::optional<detail::Box> librsvg_box(const SvgTree::Impl& impl, RsvgHandle* handle, xml::NodeId node,
                                       const std::string& fragment, bool* filtered, std::optional<detail::Box>* geometry_box) {
    const auto geometry = detail::layer_geometry(handle, fragment.c_str(), impl.width, impl.height,
                                                 impl.work_scale);
    if (geometry && geometry->logical.has_area() && finite(geometry->logical)) *geometry_box = geometry->logical;
    if (!geometry || !geometry->ink.has_area()) return std::nullopt;
    const detail::FilterReach reach = detail::filter_reach(impl, node);
    const detail::Box box = detail::grow_by_filters(geometry->ink, geometry->logical, reach);
    if (!box.has_area() || !finite(box)) return std::nullopt;
    *filtered = reach.any;
    return box;
}

// What librsvg itself says of a group: its box (see librsvg_box) and the box
// of its geometry.
struct Sighting {
    std::optional<detail::Box> known;
    std::optional<detail::Box> geometry;
    bool filtered = false;

    // Where librsvg sees the group at all.
    std::optional<detail::Box> seen() const {
        if (known && geometry) return unite(*known, *geometry);
        return known ? known : geometry;
    }
};

Sighting sight(const SvgTree::Impl& impl, RsvgHandle* handle, xml::NodeId node, const std::string& fragment) {
    Sighting sighting;
    sighting.known = librsvg_box(impl, handle, node, fragment, &sighting.filtered, &sighting.geometry);
    return sighting;
}

// Where the layer box was measured: the box, and the handle whose root
// viewport covered the region it was measured in.
struct Layer {
    detail::Box box;
    // Filters take part: librsvg's filter output reaches up to a pixel past
    // the filter region at whatever scale it is drawn.
    bool filtered = false;
    std::optional<GroupHandle> handle;
};

// The group's layer box in drawing units: everything it draws, found on a
// recording of its drawing and kept to librsvg's exact box on every side
// where that already holds it. A region too small to keep an isolated part of
// the group (opacity, mask or filter, which librsvg keeps only inside the
// outermost viewport) shows as an extent reaching the region's edge; the
// region then grows and the group is measured again.
//
// Only whether there is a box at all matters to a caller that draws the whole
// canvas anyway (`whole_box` false): librsvg's box then answers when it has one.
//
// `cache`, `sighted` and `shared_region` come from a caller that crops several
// groups: parsed copies are shared through the cache, librsvg's sighting was
// taken already, and a group outside the canvas is measured in the shared
// region when that holds the region it would have had alone.
std::optional<Layer> layer_box(const SvgTree::Impl& impl, xml::NodeId node, const std::string& fragment,
                               bool whole_box, HandleCache* cache = nullptr, const Sighting* sighted = nullptr,
                               const detail::Box* shared_region = nullptr) {
    constexpr int ROUNDS = 4;
    const detail::Box canvas = GroupHandle::canvas_of(impl);
    std::optional<GroupHandle> plain(std::in_place, impl, node, nullptr, cache);
    Layer layer;
    const Sighting sighting = sighted ? *sighted : sight(impl, plain->get(), node, fragment);
    const std::optional<detail::Box>& known = sighting.known;
    layer.filtered = sighting.filtered;
    if (known && !whole_box) {
        layer.box = *known;
        layer.handle = std::move(plain);
        return layer;
    }
    // First measured where librsvg sees the group, with room to spare.
    const std::optional<detail::Box> seen = sighting.seen();
    detail::Box region = canvas;
    if (seen && !contains(canvas, *seen)) {
        region = grow(*seen, 0.25 * std::max(seen->width, seen->height));
        if (shared_region && contains(*shared_region, region)) region = *shared_region;
        plain.reset();
    }
    for (int round = 0;; ++round) {
        if (plain) {
            layer.handle = std::move(plain);
            plain.reset();
        } else {
            layer.handle.emplace(impl, node, &region, cache);
        }
        region = layer.handle->region();
        const auto drawn = detail::drawn_extent(layer.handle->get(), fragment.c_str(), region,
                                                known ? &*known : nullptr);
        if (!drawn || !finite(drawn->box)) {
            if (!known) return std::nullopt;
            layer.box = *known;
            return layer;
        }
        const double grain = drawn->grain;
        const detail::Box& m = drawn->box;
        if (!known) {
            layer.box = grow(m, grain);
        } else {
            // librsvg's side where the drawing does not reach past it by more
            // than the measuring grain, the measured one (with a grain to
            // spare) where it does.
            const detail::Box& k = *known;
            const double left = m.x < k.x - grain ? m.x - grain : k.x;
            const double top = m.y < k.y - grain ? m.y - grain : k.y;
            const double m_right = m.x + m.width, k_right = k.x + k.width;
            const double m_bottom = m.y + m.height, k_bottom = k.y + k.height;
            const double right = m_right > k_right + grain ? m_right + grain : k_right;
            const double bottom = m_bottom > k_bottom + grain ? m_bottom + grain : k_bottom;
            layer.box = {left, top, right - left, bottom - top};
        }
        // Only what librsvg's box misses can have been lost at the region's edge.
        const detail::Box inner = grow(region, -2 * grain);
        auto lost = [&](double m_low, double m_size, double inner_low, double inner_size, double k_low, double k_size) {
            const bool low = m_low < inner_low && (!known || m_low < k_low - grain);
            const bool high = m_low + m_size > inner_low + inner_size && (!known || m_low + m_size > k_low + k_size + grain);
            return low || high;
        };
        const detail::Box k = known.value_or(detail::Box{});
        const bool reaches_edge = lost(m.x, m.width, inner.x, inner.width, k.x, k.width) ||
                                  lost(m.y, m.height, inner.y, inner.height, k.y, k.height);
        if (!reaches_edge || round + 1 == ROUNDS) break;
        layer.handle.reset();
        region = grow(unite(region, m), 0.5 * std::max(region.width, region.height));
    }
    if (!layer.box.has_area() || !finite(layer.box)) return std::nullopt;
    return layer;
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
    auto layer = layer_box(impl, *node, fragment, false);
    if (!layer) return std::unexpected(no_visible_area(id));
    if (!(fit.scale > 0) || !std::isfinite(fit.scale)) return pixmap;  // a target of no size
    // The picture is the drawing's own canvas: drawn on a handle whose root
    // viewport is that canvas, the group keeps exactly what the whole drawing
    // keeps of it.
    const detail::Box canvas = GroupHandle::canvas_of(impl);
    if (!same(layer->handle->region(), canvas)) {
        layer->handle.reset();
        layer->handle.emplace(impl, *node);
    }
    {
        detail::CairoCanvas cairo(pixmap, false);
        if (!cairo.ok()) return std::unexpected(no_visible_area(id));
        cairo_scale(cairo.cr(), fit.stretch_x, fit.stretch_y);
        if (!layer->handle->draw(cairo.cr(), fragment, fit.scale, 0.0, 0.0)) return std::unexpected(no_visible_area(id));
    }
    return pixmap;
}

namespace {

// render_group_cropped of one group; the last three come from a caller that
// crops several groups (see layer_box). A handle over the shared region draws
// the group however much larger than its box the region is: the region is no
// larger than the canvas, and nothing in such a group is drawn through a
// surface of the viewport's size.
std::expected<GroupRaster, std::string> crop(const SvgTree::Impl& impl, std::string_view id, float scale,
                                             HandleCache* cache, const Sighting* sighted,
                                             const detail::Box* shared_region) {
    const auto node = find_group(impl, id);
    if (!node) return std::unexpected(node.error());

    const std::string fragment = fmt::format("#{}", id);
    auto layer = layer_box(impl, *node, fragment, true, cache, sighted, shared_region);
    if (!layer) return std::unexpected(no_visible_area(id));
    if (layer->filtered && scale > 0 && std::isfinite(scale)) layer->box = grow(layer->box, 1.0 / scale);
    const RectF bounds = layer->box.to_rect();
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
        // Drawn on a handle whose root viewport covers the box, so that nothing
        // of it is lost; one that covers much more than the box would make
        // librsvg's intermediate surfaces needlessly large.
        const detail::Box box{bounds.left, bounds.top, double(bounds.right) - bounds.left,
                              double(bounds.bottom) - bounds.top};
        const detail::Box canvas = GroupHandle::canvas_of(impl);
        const detail::Box& region = layer->handle->region();
        const bool on_canvas = same(region, canvas);
        const bool shared = shared_region && same(region, *shared_region);
        const bool small_enough = (shared || region.width * region.height <= 4 * box.width * box.height) &&
                                  std::max(region.width, region.height) * scale <= MAX_RENDER_SIDE;
        const bool region_fits = contains(region, box) && (on_canvas || small_enough);
        if (!region_fits) {
            layer->handle.reset();
            layer->handle.emplace(impl, *node, contains(canvas, box) ? nullptr : &box, cache);
        }
        detail::CairoCanvas cairo(pixmap, false);
        if (!cairo.ok()) return std::unexpected(no_visible_area(id));
        // The box's top-left corner lands on pixel (0, 0).
        if (!layer->handle->draw(cairo.cr(), fragment, scale, -double(bounds.left) * scale,
                                 -double(bounds.top) * scale)) {
            return std::unexpected(no_visible_area(id));
        }
    }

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
    const RectF visible{bounds.left + float(min_x) / scale, bounds.top + float(min_y) / scale,
                        bounds.left + float(max_x) / scale, bounds.top + float(max_y) / scale};
    return GroupRaster{std::move(pixmap), PointF{bounds.left, bounds.top}, visible};
}

}  // namespace

std::expected<GroupRaster, std::string> render_group_cropped(const SvgTree& tree, std::string_view id, float scale) {
    return crop(tree.impl(), id, scale, nullptr, nullptr, nullptr);
}

std::expected<std::vector<GroupRaster>, std::string> render_groups_cropped(const SvgTree& tree,
                                                                           std::span<const std::string> ids,
                                                                           float scale) {
    const SvgTree::Impl& impl = tree.impl();
    const detail::Box canvas = GroupHandle::canvas_of(impl);
    HandleCache cache;
    // librsvg's sighting of every group, and one region around all those that
    // lie outside the canvas: groups side by side (the glyphs of a set, parked
    // next to each other) are then measured and drawn on one parsed copy. A
    // group that librsvg may draw through an intermediate surface keeps a
    // region of its own, which its picture depends on.
    std::vector<std::optional<Sighting>> sightings(ids.size());
    std::vector<bool> sharing(ids.size(), false);
    std::optional<detail::Box> region;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const auto node = find_group(impl, ids[i]);
        if (!node) continue;
        const GroupHandle plain(impl, *node, nullptr, &cache);
        const std::optional<detail::Box> seen =
            sightings[i].emplace(sight(impl, plain.get(), *node, fmt::format("#{}", ids[i]))).seen();
        if (!seen || contains(canvas, *seen) || may_isolate(impl, *node)) continue;
        const detail::Box around = grow(*seen, 0.25 * std::max(seen->width, seen->height));
        region = region ? unite(*region, around) : around;
        sharing[i] = true;
    }
    // Kept no larger than the canvas, as a bound on what librsvg's own
    // surfaces for the shared copy may cover.
    if (region && !(region->width * region->height <= canvas.width * canvas.height)) region.reset();

    std::vector<GroupRaster> rasters;
    rasters.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        auto raster = crop(impl, ids[i], scale, &cache, sightings[i] ? &*sightings[i] : nullptr,
                           region && sharing[i] ? &*region : nullptr);
        if (!raster) return std::unexpected(std::move(raster.error()));
        rasters.push_back(std::move(*raster));
    }
    return rasters;
}

}  // namespace horavelle_core::svg::raster
