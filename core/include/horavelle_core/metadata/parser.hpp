#pragma once
// Reads the metadata block of a face SVG (every element whose local name is
// `horavelle`) into a FaceMetadata: its options laid under the saved settings,
// the size formula, the background colour, the clock elements and the rules.
//
// A problem in one child of the block is logged as a warning under the target
// "horavelle_core::metadata::parser" and that child is skipped. Only a document
// that the XML reader refuses and the marker problems fail the whole face.

#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "horavelle_core/metadata/model.hpp"
#include "horavelle_core/settings.hpp"
#include "horavelle_platform/xml.hpp"

namespace horavelle_core::metadata::parser {

// Finds the centres of marker elements in the drawing. Given the face's SVG
// text and marker ids, it parses the text as a drawing once (without fonts)
// and answers, for each id in order, the middle of that element's bounding box
// in canvas units, or nothing when the drawing has no such element or it has
// no box. An error is the drawing parser's message for a text it refuses.
// The drawing parser of horavelle_core/svg/raster.hpp answers it with
// parse_svg_tree(svg) and then marker_point(tree, id) per id.
using MarkerLocator = std::function<std::expected<std::vector<std::optional<Point>>, std::string>(
    std::string_view svg, std::span<const std::string> marker_ids)>;

// The whole parse. `saved` holds the face's stored settings and overrides.
// `locate_markers` is called only when some element names a marker (a rotate
// with a pivot, a sprite with a glyph set); an error text is returned for a
// refused document ("Failed to parse SVG: ...") and for marker problems.
std::expected<FaceMetadata, std::string> parse_metadata(std::string_view svg, const settings::SettingsMap& saved,
                                                        const MarkerLocator& locate_markers);

// Whether some element names a marker.
bool needs_markers(std::span<const ClockElement> elements);

// Fills in the centre of every rotate with a pivot and the position of every
// glyph placement; the first element that fails ends it with its error text.
std::expected<void, std::string> resolve_markers(std::vector<ClockElement>& elements, std::string_view svg,
                                                 const MarkerLocator& locate_markers);

// The document, or "Failed to parse SVG: " and the reader's message.
std::expected<horavelle_platform::xml::Document, std::string> parse_metadata_document(std::string_view svg);

// The element children of every metadata block, block after block in document
// order, each block's children in their order.
std::vector<horavelle_platform::xml::NodeId> clock_element_children(const horavelle_platform::xml::Document& document);

// The value of the attribute with this local name and no namespace.
std::optional<std::string_view> attribute_value(const horavelle_platform::xml::Node& element,
                                                std::string_view local_name);
// The value of the attribute with this namespace URI and local name, under any prefix.
std::optional<std::string_view> attribute_value_ns(const horavelle_platform::xml::Node& element,
                                                   std::string_view namespace_uri, std::string_view local_name);

}  // namespace horavelle_core::metadata::parser
