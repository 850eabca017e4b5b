#pragma once
// The picture of a group as the pass's face draws it, from the pass's cache.

#include "horavelle_core/renderer/svg/element.hpp"

#include <string>
#include <string_view>

namespace horavelle_core::renderer::svg::element {

// The group `group` of the context's drawing alone, at the place where it lies
// in the whole face, in a texture of the fitted size labelled `label`: a share
// of the pass's picture when an element shows it already, drawn otherwise. The
// texts of `render_group_at_window_scale` and of the texture come back unchanged.
std::expected<GroupPictureCache::Picture, std::string> group_picture(const PrepareContext& context,
                                                                     std::string_view group, std::string_view label);

}  // namespace horavelle_core::renderer::svg::element
