// Images declared larger than the image budget.

#include "screening.hpp"

namespace horavelle_core::svg::raster::detail {

std::expected<void, std::string> screen_images(const SvgTree::Impl&) { return {}; }

}  // namespace horavelle_core::svg::raster::detail
