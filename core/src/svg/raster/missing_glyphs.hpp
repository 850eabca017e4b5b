#pragma once
// Characters of text that no font has a glyph for.
//
// Pango draws such a character as a box with its code in hexadecimal digits,
// which it sizes from the font's size on the device; where the font size
// divided by the scale of the device (user units per pixel) is between about
// 3.2 and 4.5 million, the box's height overflows and librsvg aborts the
// process: text of 3,200 user units drawn at a thousandth of a pixel per
// unit, say, or of 100 at 3e-5. Each such character is written as U+FFFD,
// the replacement character (or `?` where no font has that either), which
// says as much as the box and is drawn from a font.

#include "internal.hpp"

#include <span>
#include <vector>

namespace horavelle_core::svg::raster::detail {

// Whether some font that text layout can use has a glyph for the character.
using Covers = bool (*)(char32_t character);

// Edits of the text `document` was parsed from that write every character
// data node that librsvg may lay out (of text, tspan and `a` elements, and of
// every element inside what a tref names) with each of its characters that
// `covers` refuses, and that is no white space, control character that
// Pango hides or other default-ignorable character, replaced. Nodes inside
// `cuts` (sorted, disjoint ranges that librsvg is not given) are left alone.
std::vector<Edit> missing_glyph_edits(const horavelle_platform::xml::Document& document,
                                      std::span<const horavelle_platform::xml::ByteRange> cuts, Covers covers);

// Whether any scalable font of the process's font database has a glyph for
// the character (bitmap fonts, which Pango does not use, do not count).
bool any_font_covers(char32_t character);

}  // namespace horavelle_core::svg::raster::detail
