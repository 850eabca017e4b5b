#pragma once
// How far filter effects may reach beyond a group's geometry. librsvg's ink
// box leaves them out, so a blurred group would be cut at its unblurred edge.

#include "internal.hpp"

namespace horavelle_core::svg::raster::detail {

struct FilterReach {
    bool any = false;
    // How far past the geometry box the effects may reach, as fractions of the
    // box's width (left, right) and height (top, bottom).
    double left = 0, top = 0, right = 0, bottom = 0;
    // Regions given in user units, taken as drawing units.
    std::vector<Box> user_regions;
};

// The reach of every filter that the group or anything inside it uses.
FilterReach filter_reach(const SvgTree::Impl& impl, horavelle_platform::xml::NodeId group);

// The box that holds the group's ink and the reach of its filters.
Box grow_by_filters(const Box& ink, const Box& geometry, const FilterReach& reach);

}  // namespace horavelle_core::svg::raster::detail
