#pragma once
// What librsvg must never be given, looked for in a drawing's text before
// librsvg reads it: an image it would decode into more memory than any
// picture of the face can use, and text its layout cannot hold. Each check
// names the first element at fault; the parse of the drawing fails with it.

#include "internal.hpp"

#include <expected>
#include <functional>
#include <string>

namespace horavelle_core::svg::raster::detail {

// How a message names an element: "Element 'id'" when it has an id, else
// "Element <name> at line L, column C" (both from 1, the column in
// characters), where its start tag begins.
std::string element_label(const SvgTree::Impl& impl, horavelle_platform::xml::NodeId element);

// A document that librsvg reads from inside the drawing: an SVG image, an
// external document or XML that an `xi:include` puts in place, at any depth.
struct NestedDocument {
    const horavelle_platform::xml::Document& document;
    std::string_view text;    // what `document` was read from (UTF-8)
    std::string_view origin;  // how messages name the drawing's element that brings it in
};
// A check of each nested document; its error refuses the drawing.
using NestedDocumentCheck = std::function<std::expected<void, std::string>(const NestedDocument&)>;

// Images (embedded as data URLs, in the drawing or in the documents nested
// in it) declared larger than the image limits of raster.hpp; nested
// documents too deep, too large, or that cannot be read though librsvg
// might read them.
std::expected<void, std::string> screen_images(const SvgTree::Impl& impl);

// As screen_images, running `check` on every nested document it reads.
std::expected<void, std::string> screen_images_with(const SvgTree::Impl& impl, const NestedDocumentCheck& check);

// Text too large for librsvg's text layout.
std::expected<void, std::string> screen_text(const SvgTree::Impl& impl);

}  // namespace horavelle_core::svg::raster::detail
