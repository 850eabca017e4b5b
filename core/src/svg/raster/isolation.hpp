#pragma once
// Whether librsvg may draw part of a group through intermediate surfaces.

#include "internal.hpp"

namespace horavelle_core::svg::raster::detail {

// Whether librsvg may draw part of the group on an intermediate surface as
// large as the viewport (opacity, masks, filters, blending, isolation,
// markers, in attributes or styles, or whatever a style sheet may set),
// following `use` references. Such a surface covers only the root viewport:
// what lies outside it is lost.
bool may_isolate(const SvgTree::Impl& impl, horavelle_platform::xml::NodeId group);

}  // namespace horavelle_core::svg::raster::detail
