#pragma once
// Whether a group's drawing depends on the size of the root viewport it is
// drawn in. A group is drawn alone on a copy whose root viewBox is the
// group's own box only where it does not: its lengths would otherwise
// resolve against that box instead of the drawing.

#include "internal.hpp"

namespace horavelle_core::svg::raster::detail {

// True when the group, something it refers to (href, url(#...)) or one of its
// ancestors may take a length from the viewport: a percentage, a nested svg,
// a use of a symbol or svg, a gradient, mask or filter in user space that
// leaves a length to its default percentage, or a style sheet.
bool depends_on_viewport(const SvgTree::Impl& impl, horavelle_platform::xml::NodeId group);

}  // namespace horavelle_core::svg::raster::detail
