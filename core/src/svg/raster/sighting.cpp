// librsvg's boxes of a group.

#include "sighting.hpp"

#include "filter_region.hpp"
#include "measuring_copy.hpp"

#include "horavelle_platform/log.hpp"

namespace horavelle_core::svg::raster::detail {

namespace {

// Measures where librsvg sees a group draw and packs the boxes into a Sighting. The measuring copy
// comes first, with the group's own GroupHandle as fallback. Boxes without area or with non-finite
// sides are left out, so an empty optional means no usable box.
constexpr horavelle_platform::log::Target logger{"horavelle_core::svg::raster"};

std::optional<Box> either(const std::optional<Box>& a, const std::optional<Box>& b) {
    if (a && b) return a->united(*b);
    return a ? a : b;
}

}  // namespace

std::optional<Box> Sighting::seen() const { return either(known, geometry); }
std::optional<Box> Sighting::core() const { return either(ink, geometry); }

Sighting sight(const SvgTree::Impl& impl, horavelle_platform::xml::NodeId node, const std::string& fragment,
               HandleCache& cache) {
    const MeasuringCopy copy = measuring_copy(impl, node);
    Sighting sighting;
    sighting.holds_images = copy.boxes_hold_images;
    std::optional<Geometry> geometry;
    if (copy.text) {
        if (const auto measuring = cache.load_once(*copy.text)) {
            geometry = layer_geometry(measuring->get(), fragment.c_str(), impl.width, impl.height, impl.work_scale);
            sighting.images_moved = true;
        } else {
            // Not a drawing refused: the group is still drawn from its own
            // copy, and looked for where its boxes may miss its images.
            logger.debug("Element '{}' is measured without its images' own transforms: librsvg refuses the copy "
                         "made to measure it: {}",
                         std::string_view(fragment).substr(1), measuring.error());
            sighting.holds_images = false;
        }
    }
    // Also reached when no measuring copy was made. One that loaded but gave no geometry is not
    // tried again here, as images_moved is already set.
    if (!sighting.images_moved) geometry = GroupHandle(impl, node, cache).geometry(fragment);
    if (!geometry) return sighting;
    // Kept before the ink box is tested, so seen() and core() still have this box when the ink box
    // is unusable.
    if (geometry->logical.has_area() && geometry->logical.finite()) sighting.geometry = geometry->logical;
    if (!geometry->ink.has_area() || !geometry->ink.finite()) return sighting;
    sighting.ink = geometry->ink;
    // If growing makes the box non-finite, `known` stays empty while `ink` is kept: core() still
    // uses the ink, seen() only the geometry.
    const Box box = grow_by_filters(geometry->ink, geometry->logical, filter_reach(impl, node));
    if (box.has_area() && box.finite()) sighting.known = box;
    return sighting;
}

}  // namespace horavelle_core::svg::raster::detail
