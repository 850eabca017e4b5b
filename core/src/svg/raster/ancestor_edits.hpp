#pragma once
// What drawing one group alone changes in the drawing's text: its ancestors
// lose their own effects, and the switches above it become plain groups.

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

// Both of the above: the edits of every copy of the text made to draw or
// measure the group alone.
std::vector<Edit> alone_edits(const SvgTree::Impl& impl, horavelle_platform::xml::NodeId node);

}  // namespace horavelle_core::svg::raster::detail
