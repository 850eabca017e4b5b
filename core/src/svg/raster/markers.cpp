// Marker points: the middle of a node's geometry box.

#include "internal.hpp"
#include "measuring_copy.hpp"

#include "horavelle_platform/log.hpp"

#include <fmt/format.h>

namespace horavelle_core::svg::raster {

namespace {

constexpr horavelle_platform::log::Target logger{"horavelle_core::svg::raster"};

// librsvg's boxes of the node, measured on a copy of the text in which the
// node and everything else draws nothing costly (effect_edits.hpp) and each
// picture it draws placed by its own transform stands in a group that carries
// it (image_boxes.hpp). Where librsvg refuses that copy (the group around a
// picture takes it one level deeper than librsvg reads), the pictures stay as
// they are. Never on the drawing's own text: its filters, masks and patterns
// would run.
std::optional<detail::Geometry> node_geometry(const SvgTree::Impl& impl, horavelle_platform::xml::NodeId node,
                                              const std::string& fragment, detail::EffectlessCopies& copies) {
    auto handle = copies.handle(node, detail::Images::wrapped);
    if (!handle) handle = copies.handle(node, detail::Images::as_they_are);
    if (!handle) {
        logger.warn("Element '{}' cannot be measured: librsvg refuses the copy made to measure it: {}",
                    std::string_view(fragment).substr(1), handle.error());
        return std::nullopt;
    }
    return detail::layer_geometry(*handle, fragment.c_str(), impl.width, impl.height, impl.work_scale);
}

std::optional<PointF> point_of(const SvgTree::Impl& impl, std::string_view id, detail::EffectlessCopies& copies) {
    const horavelle_platform::xml::NodeId node = impl.find(id);
    if (node == horavelle_platform::xml::no_node) return std::nullopt;
    const auto geometry = node_geometry(impl, node, fmt::format("#{}", id), copies);
    // Geometry without strokes or filter effects; a shape with nothing to
    // draw has no box.
    if (!geometry || !(geometry->logical.width > 0 || geometry->logical.height > 0)) return std::nullopt;
    const RectF box = geometry->logical.to_rect();
    return PointF{box.left + (box.right - box.left) * 0.5f, box.top + (box.bottom - box.top) * 0.5f};
}

}  // namespace

std::optional<PointF> marker_point(const SvgTree& tree, std::string_view id) {
    detail::EffectlessCopies copies(tree.impl());
    return point_of(tree.impl(), id, copies);
}

std::expected<std::vector<std::optional<PointF>>, std::string> locate_markers(std::string_view svg_text,
                                                                              std::span<const std::string> ids) {
    auto tree = parse_svg_tree(svg_text);
    if (!tree) return std::unexpected(tree.error());
    detail::EffectlessCopies copies(tree->impl());
    std::vector<std::optional<PointF>> points;
    points.reserve(ids.size());
    for (const std::string& id : ids) points.push_back(point_of(tree->impl(), id, copies));
    return points;
}

}  // namespace horavelle_core::svg::raster
