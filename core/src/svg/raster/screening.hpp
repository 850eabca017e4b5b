#pragma once
// What librsvg must never be given, looked for in a drawing's text before
// librsvg reads it: an image it would decode into more memory than any
// picture of the face can use, and text its layout cannot hold. Each check
// names the first element at fault; the parse of the drawing fails with it.

#include "internal.hpp"

#include <expected>
#include <string>

namespace horavelle_core::svg::raster::detail {

// How a message names an element: "Element 'id'" when it has an id, else
// "Element <name> at line L, column C" (both from 1, the column in
// characters), where its start tag begins.
std::string element_label(const SvgTree::Impl& impl, horavelle_platform::xml::NodeId element);

// Images (embedded as data URLs) declared larger than the image budget.
std::expected<void, std::string> screen_images(const SvgTree::Impl& impl);

// Text too large for librsvg's text layout.
std::expected<void, std::string> screen_text(const SvgTree::Impl& impl);

}  // namespace horavelle_core::svg::raster::detail
