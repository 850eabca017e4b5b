// The background drawing: the face without its moving parts and its hidden parts.

#include "horavelle_core/renderer/svg/renderer/style.hpp"

#include <variant>

#include "horavelle_platform/log.hpp"
#include "horavelle_core/svg/processor.hpp"

namespace horavelle_core::renderer::svg::renderer {
namespace {

constexpr horavelle_platform::log::Target logger{"horavelle_core::renderer::svg::renderer"};

namespace parser = metadata::parser;

void append(std::vector<std::string>& ids, const std::vector<std::string>& more) {
    ids.insert(ids.end(), more.begin(), more.end());
}

}  // namespace

std::vector<std::string> occupied_ids(const ClockElement& element) {
    std::vector<std::string> ids{element.id};
    if (const auto* rotate = std::get_if<parser::Rotate>(&element.transform)) {
        // The marker only locates the pivot; it must not show in the picture.
        if (rotate->pivot) ids.push_back(*rotate->pivot);
    } else if (const auto* sprite = std::get_if<parser::Sprite>(&element.transform)) {
        // All ten are listed even when the drawing holds fewer: absent ids cut nothing.
        if (sprite->glyphs) {
            append(ids, horavelle_core::svg::processor::glyph_ids(sprite->glyphs->prefix));
            ids.push_back(sprite->glyphs->marker);
        } else {
            append(ids, horavelle_core::svg::processor::glyph_ids(element.id));
        }
    }
    return ids;
}

std::vector<std::string> background_strip_ids(std::span<const ClockElement> elements,
                                              std::span<const std::string> hidden_ids) {
    std::vector<std::string> ids;
    for (const auto& element : elements) append(ids, occupied_ids(element));
    ids.insert(ids.end(), hidden_ids.begin(), hidden_ids.end());
    return ids;
}

std::string background_svg(std::string_view svg, std::span<const ClockElement> elements,
                           std::span<const std::string> hidden_ids) {
    const auto ids = background_strip_ids(elements, hidden_ids);
    auto stripped = horavelle_core::svg::processor::strip_elements_by_id(svg, ids);
    if (stripped) return std::move(*stripped);
    logger.warn("Clock elements stay in the background: {}", stripped.error());
    return std::string(svg);
}

}  // namespace horavelle_core::renderer::svg::renderer
