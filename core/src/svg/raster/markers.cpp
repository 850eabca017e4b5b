// Marker points: the middle of a node's geometry box.

#include "image_boxes.hpp"
#include "internal.hpp"

#include <fmt/format.h>

namespace horavelle_core::svg::raster {

namespace {

// librsvg's boxes of the node, measured where its pictures are drawn: on a
// copy of the text in which each picture placed by its own transform stands
// in a group that carries it (librsvg's box of a picture leaves that
// transform out).
std::optional<detail::Geometry> node_geometry(const SvgTree::Impl& impl, horavelle_platform::xml::NodeId node,
                                              const std::string& fragment) {
    if (const detail::MeasuringCopy copy = detail::measuring_copy(impl, node); copy.text) {
        if (const auto measuring = detail::load_handle(*copy.text)) {
            return detail::layer_geometry(measuring->get(), fragment.c_str(), impl.width, impl.height,
                                          impl.work_scale);
        }
    }
    std::lock_guard lock(impl.mutex);
    return detail::layer_geometry(impl.handle.get(), fragment.c_str(), impl.width, impl.height, impl.work_scale);
}

}  // namespace

std::optional<PointF> marker_point(const SvgTree& tree, std::string_view id) {
    const SvgTree::Impl& impl = tree.impl();
    const horavelle_platform::xml::NodeId node = impl.find(id);
    if (node == horavelle_platform::xml::no_node) return std::nullopt;
    const auto geometry = node_geometry(impl, node, fmt::format("#{}", id));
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
