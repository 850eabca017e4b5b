// librsvg's boxes of a group.

#include "sighting.hpp"

#include "filter_region.hpp"
#include "image_boxes.hpp"

namespace horavelle_core::svg::raster::detail {

namespace {

std::optional<Box> either(const std::optional<Box>& a, const std::optional<Box>& b) {
    if (a && b) return a->united(*b);
    return a ? a : b;
}

}  // namespace

std::optional<Box> Sighting::seen() const { return either(known, geometry); }
std::optional<Box> Sighting::core() const { return either(ink, geometry); }

Sighting sight(const SvgTree::Impl& impl, horavelle_platform::xml::NodeId node, const std::string& fragment,
               HandleCache& cache) {
    ImageBoxEdits images = image_box_edits(impl, node);
    const GroupHandle handle(impl, node, Root::Canvas, GroupHandle::canvas_of(impl), cache, std::move(images.edits));
    Sighting sighting;
    sighting.holds_images = images.boxes_hold_images;
    const auto geometry = handle.geometry(fragment);
    if (!geometry) return sighting;
    if (geometry->logical.has_area() && geometry->logical.finite()) sighting.geometry = geometry->logical;
    if (!geometry->ink.has_area() || !geometry->ink.finite()) return sighting;
    sighting.ink = geometry->ink;
    const Box box = grow_by_filters(geometry->ink, geometry->logical, filter_reach(impl, node));
    if (box.has_area() && box.finite()) sighting.known = box;
    return sighting;
}

}  // namespace horavelle_core::svg::raster::detail
