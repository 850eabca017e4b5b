#pragma once
// Readers of the attributes that clock elements, rules and digital-clock parts
// share: id, fade, center-x/center-y and glyphs/at. Each gives the value or the
// reason that the child's warning names.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "horavelle_core/metadata/model.hpp"
#include "horavelle_platform/xml.hpp"

namespace horavelle_core::metadata::parser::detail {

// The words of the `id` attribute, at least one, or "it needs id".
std::expected<std::vector<std::string>, std::string> parse_ids(const horavelle_platform::xml::Node& element);

// No `fade` attribute gives no fade; otherwise whole milliseconds.
std::expected<std::optional<FadeDuration>, std::string> parse_fade(const horavelle_platform::xml::Node& element);

// `center-x` and `center-y`, both or neither.
std::expected<std::optional<Point>, std::string> parse_center(const horavelle_platform::xml::Node& element);

// The element's fade, then `glyphs` and `at`, both or neither.
std::expected<std::optional<GlyphPlacement>, std::string> parse_glyph_placement(
    const horavelle_platform::xml::Node& element);

// A placement from a glyph set name and a marker id, both or neither; the fade
// is kept only with a placement.
std::expected<std::optional<GlyphPlacement>, std::string> make_glyph_placement(std::optional<std::string_view> glyphs,
                                                                               std::optional<std::string_view> at,
                                                                               std::optional<FadeDuration> fade);

// The id part of a child's warning: ` id="..."` with the attribute as written,
// or nothing when the child has no id attribute.
std::string id_part(const horavelle_platform::xml::Node& element);

}  // namespace horavelle_core::metadata::parser::detail
