// One group of a drawing alone: at the whole drawing's fitted scale, or cut to
// its own layer box.

#include "extent.hpp"
#include "failure.hpp"
#include "fitting.hpp"
#include "group_crop.hpp"
#include "group_handle.hpp"
#include "internal.hpp"
#include "isolation.hpp"
#include "sighting.hpp"
#include "switch.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_map>

namespace horavelle_core::svg::raster {

namespace xml = horavelle_platform::xml;

namespace {

using detail::Failure;

std::atomic<std::uint64_t> drawn_groups{0};

// The group with this id, shown where it stands (every switch above it shows
// it), or the error that the group functions give.
std::expected<xml::NodeId, std::string> shown_group(const SvgTree::Impl& impl, std::string_view id) {
    const xml::NodeId node = impl.find(id);
    if (node == xml::no_node) return std::unexpected(fmt::format("Element '{}' not found in SVG", id));
    const xml::Node& element = impl.document.node(node);
    if (element.local_name != "g" || !detail::in_svg_namespace(element)) {
        return std::unexpected(fmt::format("Element '{}' must be a group <g>", id));
    }
    const auto shown = detail::shown_by_switches(impl, node);
    if (!shown) return std::unexpected(detail::message(shown.error(), id));
    if (!*shown) return std::unexpected(detail::message(Failure::nothing_drawn(), id));
    return node;
}

}  // namespace

std::uint64_t groups_drawn() { return drawn_groups.load(std::memory_order_relaxed); }

std::expected<Pixmap, std::string> render_group_at_window_scale(const SvgTree& tree, std::string_view id,
                                                                std::uint32_t width, std::uint32_t height) {
    const SvgTree::Impl& impl = tree.impl();
    const auto node = shown_group(impl, id);
    if (!node) return std::unexpected(node.error());
    const detail::Fit fit = detail::fit(impl.width, impl.height, width, height);
    auto pixmap = Pixmap::create(fit.pixels.width, fit.pixels.height);
    if (!pixmap) {
        return std::unexpected(detail::message(Failure::out_of_memory(fit.pixels.width, fit.pixels.height), id));
    }

    drawn_groups.fetch_add(1, std::memory_order_relaxed);
    const std::string fragment = fmt::format("#{}", id);
    const bool valid_scale = fit.scale > 0 && std::isfinite(fit.scale);
    detail::HandleCache cache;
    if (valid_scale) {
        // The picture is the drawing's own canvas: drawn on a handle whose
        // root viewport is that canvas, the group keeps exactly what the
        // whole drawing keeps of it.
        const detail::GroupHandle handle(impl, *node, cache);
        detail::CairoCanvas cairo(*pixmap, false);
        if (!cairo.ok()) return std::unexpected(detail::message(Failure::library(cairo.error()), id));
        cairo_scale(cairo.cr(), fit.stretch_x, fit.stretch_y);
        const auto drawn = handle.draw(cairo.cr(), fragment, fit.scale, 0.0, 0.0);
        if (!drawn) return std::unexpected(detail::message(drawn.error(), id));
    }

    // Where librsvg sees nothing drawn (a group of images, say) and nothing
    // of the group shows on the canvas, only a picture tells whether it
    // draws anything at all; one too large to draw at the window's scale is
    // looked at on a smaller one.
    const detail::Sighting sighting = detail::sight(impl, *node, fragment, cache);
    if (!sighting.known && !detail::drawn_extent(*pixmap)) {
        const bool isolates = detail::may_isolate(impl, *node);
        const double looking = detail::looking_scale(impl);
        auto drawn = detail::draw_where_seen(impl, *node, fragment, valid_scale ? fit.scale : looking, sighting,
                                             isolates, cache);
        if (!drawn && drawn.error().kind == Failure::Kind::TooLarge && looking < fit.scale) {
            drawn = detail::draw_where_seen(impl, *node, fragment, looking, sighting, isolates, cache);
        }
        if (!drawn) return std::unexpected(detail::message(drawn.error(), id));
    }
    return std::move(*pixmap);
}

namespace {

// render_group_cropped of one group; parsed copies of the text come from the
// cache of a caller that crops several groups.
std::expected<GroupRaster, std::string> crop(const SvgTree::Impl& impl, xml::NodeId node, std::string_view id,
                                             float scale, std::uint32_t max_side, detail::HandleCache& cache) {
    drawn_groups.fetch_add(1, std::memory_order_relaxed);
    const std::string fragment = fmt::format("#{}", id);
    const detail::Sighting sighting = detail::sight(impl, node, fragment, cache);
    auto drawn = detail::draw_cropped(impl, node, fragment, scale, sighting, cache, max_side);
    if (!drawn) return std::unexpected(detail::message(drawn.error(), id));
    // The box around the pixels that are more than faint.
    const auto counted = detail::drawn_extent(drawn->pixmap, detail::COUNTED_ALPHA);
    if (!counted) return std::unexpected(detail::message(Failure::nothing_drawn(), id));
    const PointF origin = drawn->origin;
    const RectF visible{origin.x + float(counted->left) / scale, origin.y + float(counted->top) / scale,
                        origin.x + float(counted->right) / scale, origin.y + float(counted->bottom) / scale};
    return GroupRaster{std::move(drawn->pixmap), origin, visible};
}

// What decides a group's pixels besides its id: its parent and its own text
// with the id left out. Two groups that share both draw the same pixels; a
// style sheet, which may pick a group by its id, makes none alike.
std::optional<std::string> drawing_key(const SvgTree::Impl& impl, xml::NodeId node) {
    if (impl.has_stylesheet) return std::nullopt;
    const xml::Node& group = impl.document.node(node);
    const xml::Attribute* id = group.id();
    if (!id) return std::nullopt;
    const std::string_view source = impl.source;
    return fmt::format("{}\n{}{}", group.parent, source.substr(group.range.start, id->range.start - group.range.start),
                       source.substr(id->range.end, group.range.end - id->range.end));
}

}  // namespace

std::expected<GroupRaster, std::string> render_group_cropped(const SvgTree& tree, std::string_view id, float scale,
                                                          std::uint32_t max_side) {
    const auto node = shown_group(tree.impl(), id);
    if (!node) return std::unexpected(node.error());
    // The copy of the text that sees around the box draws the box too.
    detail::HandleCache cache;
    return crop(tree.impl(), *node, id, scale, max_side, cache);
}

std::expected<std::vector<GroupRaster>, std::string> render_groups_cropped(const SvgTree& tree,
                                                                           std::span<const std::string> ids,
                                                                           float scale, std::uint32_t max_side) {
    const SvgTree::Impl& impl = tree.impl();
    // The glyphs of a set usually share their ancestors, and so one copy of
    // the text with those neutralised; glyphs that are copies of one another
    // (the same picture in every place of a set) are drawn once.
    detail::HandleCache cache;
    std::unordered_map<std::string, std::size_t> drawn_by_key;
    std::vector<GroupRaster> rasters;
    rasters.reserve(ids.size());
    for (const std::string& id : ids) {
        const auto node = shown_group(impl, id);
        if (!node) return std::unexpected(node.error());
        const auto key = drawing_key(impl, *node);
        if (key) {
            if (const auto same = drawn_by_key.find(*key); same != drawn_by_key.end()) {
                const GroupRaster& earlier = rasters[same->second];
                auto copy = Pixmap::create(earlier.pixmap.width(), earlier.pixmap.height());
                if (!copy) {
                    return std::unexpected(detail::message(
                        Failure::out_of_memory(earlier.pixmap.width(), earlier.pixmap.height()), id));
                }
                std::ranges::copy(earlier.pixmap.data(), copy->data().begin());
                rasters.push_back({std::move(*copy), earlier.origin, earlier.visible});
                continue;
            }
        }
        auto raster = crop(impl, *node, id, scale, max_side, cache);
        if (!raster) return std::unexpected(std::move(raster.error()));
        if (key) drawn_by_key.emplace(std::move(*key), rasters.size());
        rasters.push_back(std::move(*raster));
    }
    return rasters;
}

}  // namespace horavelle_core::svg::raster
