// Text too large for librsvg's text layout.

#include "screening.hpp"

namespace horavelle_core::svg::raster::detail {

std::expected<void, std::string> screen_text(const SvgTree::Impl&) { return {}; }

}  // namespace horavelle_core::svg::raster::detail
