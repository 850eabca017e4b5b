// Counting the numbered sub-drawings of a sprite or glyph set.

#include "horavelle_core/renderer/svg/element.hpp"

#include <fmt/format.h>

namespace horavelle_core::renderer::svg::element {

std::uint32_t count_glyphs(const SvgTree& tree, std::string_view prefix) {
    std::uint32_t count = 0;
    while (count < 10 && tree.has_node(fmt::format("{}_{}", prefix, count))) ++count;
    // At least one, so that a missing prefix_0 fails loudly when it is drawn.
    return count == 0 ? 1 : count;
}

}  // namespace horavelle_core::renderer::svg::element
