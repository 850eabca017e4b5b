#pragma once
// What drawing one group alone changes in the drawing's text, and whether
// librsvg may draw the group through intermediate surfaces.

#include "internal.hpp"

#include <vector>

namespace horavelle_core::svg::raster::detail {

// Edits that neutralise every ancestor of `node`, or none when no ancestor
// could fade, clip, mask or filter it.
std::vector<Edit> ancestor_edits(const SvgTree::Impl& impl, horavelle_platform::xml::NodeId node);

// Edits that turn every `switch` ancestor into a plain group: librsvg draws
// nothing of a switch's child drawn alone, and the group is the child the
// switch shows (or it would not be asked for).
std::vector<Edit> switch_edits(const SvgTree::Impl& impl, horavelle_platform::xml::NodeId node);

// Whether librsvg may draw part of the group on an intermediate surface as
// large as the viewport (opacity, masks, filters, blending, isolation,
// markers, in attributes or styles, or whatever a style sheet may set),
// following `use` references. Such a surface covers only the root viewport:
// what lies outside it is lost.
bool may_isolate(const SvgTree::Impl& impl, horavelle_platform::xml::NodeId group);

}  // namespace horavelle_core::svg::raster::detail
