// The clock elements that a look keeps.

#include "horavelle_core/renderer/svg/renderer/style.hpp"

#include <algorithm>

namespace horavelle_core::renderer::svg::renderer {

std::vector<ClockElement> retain_visible_elements(std::vector<ClockElement> elements,
                                                  std::span<const std::string> hidden_ids) {
    // Only the element's own id hides it: a hidden marker, frame or glyph does not.
    std::erase_if(elements, [&](const ClockElement& element) {
        return std::ranges::find(hidden_ids, element.id) != hidden_ids.end();
    });
    return elements;
}

}  // namespace horavelle_core::renderer::svg::renderer
