#pragma once
// Which child a `switch` shows.

#include "failure.hpp"
#include "internal.hpp"

namespace horavelle_core::svg::raster::detail {

// Whether an element is an SVG `switch`.
inline bool is_switch(const horavelle_platform::xml::Node& node) {
    return node.local_name == "switch" && in_svg_namespace(node);
}

// Whether every `switch` above `node` shows the child that `node` lies in, as
// the whole drawing does. A child that a switch passes over draws nothing.
// A failure is librsvg's or cairo's, asked which child a switch shows.
Drawing<bool> shown_by_switches(const SvgTree::Impl& impl, horavelle_platform::xml::NodeId node);

}  // namespace horavelle_core::svg::raster::detail
