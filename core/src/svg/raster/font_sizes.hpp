#pragma once
// How large the font size that librsvg computes for an element can be: an
// upper bound for every element of a drawing, in user units, whatever the
// cascade decides among the values the drawing gives.

#include "style_sheets.hpp"

#include "horavelle_platform/xml.hpp"

#include <span>
#include <string_view>
#include <vector>

namespace horavelle_core::svg::raster::detail {

// librsvg's font size where nothing sets one (and the size of `medium`
// there is 16: the keywords lie between 9 and 27.648).
inline constexpr double DEFAULT_FONT_SIZE = 12;

struct FontSizeScope {
    // What the drawing's root inherits: DEFAULT_FONT_SIZE for a drawing of
    // its own; for a document whose elements a `use` element of another
    // draws, the bound of that `use` element.
    double inherited = DEFAULT_FONT_SIZE;
    // Sorted, disjoint ranges of the text that librsvg is not given: their
    // elements take no part.
    std::span<const horavelle_platform::xml::ByteRange> cuts;
    // Whether any element may inherit `inherited` rather than its parent's
    // size: so for a document that a `use` draws from, which may be any.
    bool any_element_inherits = false;
};

// Where, for each node of the document (by id), its font size can reach:
// infinity where no bound holds, 0 for text nodes and for elements inside
// cuts. Every value a size can be given counts, at each element that it may
// reach: the `font-size` and `font` attributes (the shorthand is no
// presentation attribute for librsvg, but it counts all the same), the
// `font-size` and `font` declarations of its `style` attribute, important or
// not, and those of every rule of the drawing's style sheets whose selector
// may match it (see style_sheets.hpp). A size relative to the parent's (`em`,
// `ex`, `%`, `larger`) counts against the largest the parent can have, and
// an element may also inherit that unless a presentation attribute that
// librsvg takes sets its size. A `use` element passes its own bound
// on to the element it draws, and so down a chain of them; where, after
// MAX_USE_ROUNDS rounds, a chain still raises the bound it passes on (one
// that draws an element around itself, with a relative size on the way),
// whatever any `use` draws is left without a bound. Numbers count
// by their size whatever their sign, and a sheet that cannot be read leaves
// every element without a bound. `text` is the text the document was parsed
// from.
std::vector<double> font_size_bounds(const horavelle_platform::xml::Document& document, std::string_view text,
                                     const FontSizeScope& scope = {});
// The same with the drawing's sheets read already.
std::vector<double> font_size_bounds(const horavelle_platform::xml::Document& document, const StyleSheets& sheets,
                                     const FontSizeScope& scope = {});

// Rounds, at most, in which the bounds that `use` elements pass on may still
// rise: each round takes them one link further down every chain of uses,
// and chains as long as the deepest nesting librsvg reads still settle.
inline constexpr int MAX_USE_ROUNDS = 256;

}  // namespace horavelle_core::svg::raster::detail
