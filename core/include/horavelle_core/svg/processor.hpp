#pragma once
// Small edits of an SVG text by byte ranges of its source: replacing the text
// of a text element and removing elements by id. Everything outside the edited
// ranges stays byte for byte.

#include "horavelle_platform/xml.hpp"

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace horavelle_core::svg::processor {

using ByteRange = horavelle_platform::xml::ByteRange;

// A replacement of the bytes in `range` of a source text by `replacement`: an
// insertion where the range is empty, a removal where the replacement is.
struct TextEdit {
    ByteRange range;
    std::string replacement;
};

// The source with every edit applied. Edits are taken in order of their start
// (a shorter range first); one that overlaps an earlier one, or that does not
// lie in the source, is dropped.
std::string apply_edits(std::string_view source, std::vector<TextEdit> edits);

// The first element in document order with this id that the drawing shows:
// elements of the face's metadata (every `metadata` and `horavelle` element
// with its content, apart from the root) are passed over, because the metadata
// block reuses the drawing's ids (<fill id="dial" .../> names the group
// "dial") and would hide the group when the block comes first. no_node when
// the drawing has no such element.
horavelle_platform::xml::NodeId drawing_element_by_id(const horavelle_platform::xml::Document& doc, std::string_view id);

// Replaces the first text node of the first `text` element in the subtree of
// the drawing's element with this id (the element itself first). The new text goes in as
// given, unescaped. When the text does not parse or there is no such place,
// the text comes back unchanged.
std::string replace_element_text(std::string_view svg, std::string_view id, std::string_view new_text);

// The text without every element whose id is in `ids` (at any depth, every
// element that shares such an id); the white space around them stays.
// Fails only when the text does not parse ("Failed to parse SVG: {}").
std::expected<std::string, std::string> strip_elements_by_id(std::string_view svg, std::span<const std::string> ids);

// The source ranges of all elements whose id is in `ids`, in document order.
std::vector<ByteRange> nodes_with_ids(const horavelle_platform::xml::Document& doc, std::span<const std::string> ids);

// "{id}_0" .. "{id}_9": the ids of a glyph set's ten glyphs.
std::vector<std::string> glyph_ids(std::string_view id);

}  // namespace horavelle_core::svg::processor
