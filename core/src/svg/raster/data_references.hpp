#pragma once
// What a document brings in through data URLs: for a drawing without a base
// file they are the only URLs librsvg loads, and any of them may hold an
// image, another document or a style sheet.

#include "horavelle_platform/xml.hpp"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace horavelle_core::svg::raster::detail {

enum class Loaded : unsigned char {
    image,         // decoded by gdk-pixbuf into a picture
    document,      // an external document whose elements are drawn (`use`, `url()`, feImage's `href`)
    style_sheet,   // CSS (`@import`, an xml-stylesheet instruction)
    included_xml,  // XML that an `xi:include` puts in place of itself
};

struct DataReference {
    Loaded kind;
    std::string url;  // the data URL as librsvg resolves it; a document's without `#` and its id
    // Where the reference is written: an element, or (for an xml-stylesheet
    // instruction) no_node and the instruction's index.
    horavelle_platform::xml::NodeId element = horavelle_platform::xml::no_node;
    std::size_t instruction = 0;
};

// Every data URL that librsvg may load for `document` (of `text`), in
// document order, leaving out elements and instructions that start where
// `left_out` says (parts of the text librsvg is never given):
// - `href`, `xlink:href` or `path` of an `image`, and of an `feImage` that
//   names no element; the `href` of an `xi:include` of XML;
// - a document named by any `href` or `xlink:href` with a `#` and an id;
// - a document named by `url(...#id)` in any attribute or style sheet;
// - style sheets named by `@import` in a style sheet and by xml-stylesheet
//   instructions.
// Where librsvg takes only one of several (an `href` over an `xlink:href`,
// a stylesheet of another type), all are listed.
std::vector<DataReference> data_references(const horavelle_platform::xml::Document& document,
                                           const std::function<bool(std::size_t)>& left_out = {});

// The data URLs that CSS text brings in: documents named by `url(...#id)`,
// and in a style sheet (not a declaration list) the sheets it imports.
// Each reference names `element`.
void css_data_references(std::string_view css, bool style_sheet, horavelle_platform::xml::NodeId element,
                         std::vector<DataReference>& out);

}  // namespace horavelle_core::svg::raster::detail
