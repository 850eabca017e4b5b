#pragma once
// How much larger than in its own user units an element of a drawing can be
// drawn, in the root's user units: an upper bound for every element,
// whatever librsvg draws it through.

#include "style_sheets.hpp"

#include "horavelle_platform/xml.hpp"

#include <span>
#include <vector>

namespace horavelle_core::svg::raster::detail {

// For each node of the document (by id), an upper bound of the largest
// factor by which a length in its user space comes out in the root's user
// space: infinity where no bound holds, 0 for text nodes and for elements
// inside `cuts` (sorted, disjoint ranges that librsvg is not given).
//
// It is the product of the bounds of every step on the way: each element's
// transform (the attribute, and the CSS property from its style attribute or
// any rule that may match it, whichever is larger), the viewBox of a nested
// svg, and for what a `use` draws the use itself and the viewport it gives a
// symbol or svg. The content of a pattern, marker, clip path or mask, and
// what an feImage draws, is drawn in the user space of whatever refers to it:
// it starts from the largest bound of any element of the drawing, times the
// pattern's transform and viewBox (any pattern's, as patterns take each
// other's content), or the marker's stroke width and viewBox. Content in
// objectBoundingBox units, and a pattern tile of them with a viewBox, scale
// with the size of what refers to them, which has no bound. Lengths in
// percent resolve against the largest viewport the drawing gives, and a
// percentage above 100 % leaves them without a bound; lengths in em against
// the element's font size bound. Where the largest bound keeps rising
// through content that refers back to itself, the content is left without a
// bound after MAX_SCALE_ROUNDS rounds.
std::vector<double> scale_bounds(const horavelle_platform::xml::Document& document, const StyleSheets& sheets,
                                 std::span<const double> font_sizes,
                                 std::span<const horavelle_platform::xml::ByteRange> cuts);

inline constexpr int MAX_SCALE_ROUNDS = 64;

}  // namespace horavelle_core::svg::raster::detail
