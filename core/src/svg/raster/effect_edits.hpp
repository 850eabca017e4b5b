#pragma once
// Taking away what makes librsvg's boxes costly to measure. librsvg measures
// an element by drawing it: it runs its filters, draws its masks and the
// content of its clip paths, paints its patterns and its markers, and for
// opacity below 1, a filter, a mask or a blend mode it draws it on an
// intermediate surface as large as the viewport. The box of the geometry
// comes from the shapes' outlines, the pictures' rectangles and the text's
// layout alone: none of that changes it.

#include "internal.hpp"

#include <span>
#include <string_view>
#include <vector>

namespace horavelle_core::svg::raster::detail {

// Declarations under which librsvg draws an element straight onto its
// target, neither filled nor stroked, without markers. Every one is
// important: the author's own important declarations come earlier.
inline constexpr std::string_view WITHOUT_EFFECTS =
    "opacity:1!important;filter:none!important;mask:none!important;clip-path:none!important;"
    "mix-blend-mode:normal!important;isolation:auto!important;marker-start:none!important;"
    "marker-mid:none!important;marker-end:none!important;fill:none!important;stroke:none!important";

// Edits that declare WITHOUT_EFFECTS last in the style attribute of every
// element of the text, outside cut-out metadata, but those in `skip` (whose
// style the caller writes itself). A style attribute comes last in librsvg's
// cascade, after presentation attributes and every style sheet rule, and the
// last of its important declarations wins. Every element, not only those the
// measured one draws: which element a reference reaches is librsvg's to say
// (`href` or `xlink:href`, the first or the last of two elements with one
// id), and whatever it reaches then draws nothing costly. A document that
// librsvg loads from a data URL to draw from (an element of it that a `use`
// names, or one that an XInclude puts in) is its own text, styled on its
// own: the URL is written anew with the same edits made in that document,
// down to 8 documents deep, and all such documents together within four times
// the drawing's text and 1 MiB more. One nested deeper, one past that or one
// that does not parse is not loaded.
std::vector<Edit> effect_edits(const SvgTree::Impl& impl, std::span<const horavelle_platform::xml::NodeId> skip = {});

}  // namespace horavelle_core::svg::raster::detail
