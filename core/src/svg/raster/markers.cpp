// Marker points: the middle of a node's geometry box.

#include "internal.hpp"

#include <fmt/format.h>

namespace horavelle_core::svg::raster {

std::optional<PointF> marker_point(const SvgTree& tree, std::string_view id) {
    const SvgTree::Impl& impl = tree.impl();
    if (impl.find(id) == horavelle_platform::xml::no_node) return std::nullopt;
    const std::string fragment = fmt::format("#{}", id);
    std::lock_guard lock(impl.mutex);
    const auto geometry = detail::layer_geometry(impl.handle.get(), fragment.c_str(), impl.width, impl.height,
                                                 impl.work_scale);
    // Geometry without strokes or filter effects; a shape with nothing to
    // draw has no box.
    if (!geometry || !(geometry->logical.width > 0 || geometry->logical.height > 0)) return std::nullopt;
    const RectF box = geometry->logical.to_rect();
    return PointF{box.left + (box.right - box.left) * 0.5f, box.top + (box.bottom - box.top) * 0.5f};
}

std::expected<std::vector<std::optional<PointF>>, std::string> locate_markers(std::string_view svg_text,
                                                                              std::span<const std::string> ids) {
    auto tree = parse_svg_tree(svg_text);
    if (!tree) return std::unexpected(tree.error());
    std::vector<std::optional<PointF>> points;
    points.reserve(ids.size());
    for (const std::string& id : ids) points.push_back(marker_point(*tree, id));
    return points;
}

}  // namespace horavelle_core::svg::raster
