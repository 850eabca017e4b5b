#pragma once
// What librsvg must never be given, looked for in a drawing's text before
// librsvg reads it: an image it would decode into more memory than any
// picture of the face can use, and text its layout cannot hold. Each check
// names the first element at fault; the parse of the drawing fails with it.

#include "font_sizes.hpp"
#include "text_scales.hpp"
#include "internal.hpp"

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace horavelle_core::svg::raster::detail {

// How a message names an element: "Element 'id'" when it has an id, else
// "Element <name> at line L, column C" (both from 1, the column in
// characters), where its start tag begins.
std::string element_label(const SvgTree::Impl& impl, horavelle_platform::xml::NodeId element);
// The same for an element of any document, `source` being its text.
std::string element_label(const horavelle_platform::xml::Document& document, std::string_view source,
                          horavelle_platform::xml::NodeId element);
// Where the byte at `offset` of `source` stands: "line L, column C" (both
// from 1, the column in characters).
std::string source_position(std::string_view source, std::size_t offset);

// A document that librsvg reads from inside the drawing: an SVG image, an
// external document or XML that an `xi:include` puts in place, at any depth.
struct NestedDocument {
    const horavelle_platform::xml::Document& document;
    std::string_view text;    // what `document` was read from (UTF-8)
    std::string_view origin;  // how messages name the drawing's element that brings it in
    // Whether its elements are drawn in place of the element that brings it
    // in (a document a `use` draws from, XML an `xi:include` puts there) and
    // inherit from it, rather than as an SVG image, a drawing of its own.
    bool in_place;
    // The drawing's own element that brings it in, where it is not brought
    // in by another nested document; else xml::no_node.
    horavelle_platform::xml::NodeId drawing_element;
};
// A check of each nested document; its error refuses the drawing.
using NestedDocumentCheck = std::function<std::expected<void, std::string>(const NestedDocument&)>;

// Images (embedded as data URLs, in the drawing or in the documents nested
// in it) declared larger than the image limits of raster.hpp; nested
// documents too deep, too large, or that cannot be read though librsvg
// might read them; and what `check` finds in any nested document it reads.
std::expected<void, std::string> screen_images(const SvgTree::Impl& impl, const NestedDocumentCheck& check = {});

// The largest font size, in user units, that a text may reach. librsvg
// asks Pango for the size of each piece of text in Pango's units (1/1024 of
// a user unit) in 32-bit integers, and aborts the process where the height
// of the line comes out negative: from about 1.9 million user units with the
// fonts at hand (2^31 / 1024 over a line height of 1.1 to 1.2 em), and from
// about 0.97 million where the whole scale is near 1e-9 and Pango's rounding
// of the size on the device doubles it. Below a twentieth of that, text is
// safe in any font whose line is less than twenty times its size
// (2^31 / 1024 / 2 / 50,000 is 21). The limit also stays below 65,536, the
// size at which FreeType cannot size a font: that failure leaves the font's
// sizes laid out before it without glyphs for the rest of the process. And it
// lets text five times larger than drawings need (10,000 user units)
// through where the bounds of font_sizes.hpp take each relative size at its
// largest.
inline constexpr double MAX_TEXT_FONT_SIZE = 50'000;

// Text of a document whose font size may pass MAX_TEXT_FONT_SIZE, as
// font_size_bounds reckons it within `scope`: the text, tspan, tref and
// textPath elements, and links inside text. The message names the first such
// element: "Element '...' has text too large to lay out (font size ...)".
// A document nested in a drawing (an image's data URL, or the document a
// `use` element draws from a data URL) is screened with its own text, and
// for a `use` the bound of that element in the drawing as `scope.inherited`
// with `scope.any_element_inherits`.
std::expected<void, std::string> screen_document_text(const horavelle_platform::xml::Document& document,
                                                      std::string_view source, const FontSizeScope& scope = {});

// What the screens of a drawing's text share, read once for each parse of
// it, its cut-out metadata left aside: its style sheets, the bounds of its
// font sizes (font_size_bounds), and the elements that lay out text (text,
// tspan, tref and textPath elements, and links inside text), in document
// order.
struct DrawingText {
    StyleSheets sheets;
    std::vector<double> font_sizes;
    std::vector<horavelle_platform::xml::NodeId> text_elements;
};
DrawingText drawing_text(const SvgTree::Impl& impl);

// screen_document_text of the drawing.
std::expected<void, std::string> screen_text(const SvgTree::Impl& impl, const DrawingText& text);
// screen_document_text of a document nested in the drawing, for
// screen_images: an SVG image as a drawing of its own, a document drawn
// in place with what the drawing's element that brings it in passes on.
// `impl` and `text` must outlive the check.
NestedDocumentCheck nested_text_check(const SvgTree::Impl& impl, const DrawingText& text);

// The largest size in pixels that the font of a text may reach on the
// device. Past what FreeType can size (65,535 pixels) librsvg measures text
// by filling the outlines of its glyphs, and in a rotated or sheared user
// space curved glyphs of 400,000 pixels and more take from half a minute to
// minutes to measure, 200 letters at a time (one of 262,144 pixels a few
// seconds at most). At the largest scale the raster module draws, the
// drawing's smaller side on MAX_RENDER_SIDE pixels, text up to 8 times that
// side is let through (10,000 user units in a drawing of 1,250).
inline constexpr double MAX_TEXT_DEVICE_SIZE = 262'144;  // 2^18

// Text of a drawing whose font size on the device may pass
// MAX_TEXT_DEVICE_SIZE at the largest scale the raster module draws it: the
// drawing fitted into MAX_RENDER_SIDE pixels on its smaller side (a group
// cut to its box is drawn no larger than that either), times how much every
// transform and viewport on the way can stretch it (text_scales.hpp). The
// message names the first such element: "Element '...' has text too large to
// lay out (font size ... pixels at the largest scale)". Called once the
// drawing's size and viewBox are known, before librsvg lays out any text.
std::expected<void, std::string> screen_text_scale(const SvgTree::Impl& impl, const DrawingText& text);

}  // namespace horavelle_core::svg::raster::detail
