#pragma once
// The elements a group draws: its own subtree and, through `use`, what it
// refers to.

#include "internal.hpp"

#include <functional>

namespace horavelle_core::svg::raster::detail {

// Calls `visit` with every element of the group's subtree and of the subtree
// of every element that a `use` among them refers to by `#id`, following
// those references on; each referred element is entered once. Stops at the
// first `visit` that returns false, and returns false then.
bool each_drawn_element(const SvgTree::Impl& impl, horavelle_platform::xml::NodeId group,
                        const std::function<bool(horavelle_platform::xml::NodeId)>& visit);

}  // namespace horavelle_core::svg::raster::detail
