#pragma once
// Character data that librsvg would lay out as an empty piece of text.
//
// librsvg lays out each run of character data of a text, tspan or link (and
// each run that a tref takes from the element it names) on its own, after
// taking out white space as xml:space says. A run that comes out empty is
// laid out as an empty line, which Pango gives the height of its own default
// font (12 pixels) whatever the text's font: at 2^31 / (12 * 1024), about
// 174,763 device pixels per user unit, and up to 2^31, that height overflows
// and librsvg aborts the process. Such runs are common: the line breaks
// between the tspans of an indented text. Each is written as a zero-width
// space instead, which no white space rule takes out: the piece of text then
// has the font it is given and nothing to show, as before. (Vertical text
// anchored at its middle or end moves a little: librsvg counts the height
// of such a piece in the length it centres, from Pango's default font before
// and from the text's own font now.)

#include "internal.hpp"

#include <span>
#include <string_view>
#include <vector>

namespace horavelle_core::svg::raster::detail {

// Edits of the text `document` was parsed from that write every
// such run as "&#x200B;": the runs of white space of text, tspan and `a`
// elements in xml:space="default" that librsvg takes out entirely (all of it
// where the run is first or last among its parent's children, the line
// breaks where it lies between two elements), and the same in the elements
// that a tref in xml:space="default" names, at any depth. Runs inside `cuts`
// (sorted, disjoint ranges that librsvg is not given) are left alone.
std::vector<Edit> empty_span_edits(const horavelle_platform::xml::Document& document,
                                   std::span<const horavelle_platform::xml::ByteRange> cuts);

}  // namespace horavelle_core::svg::raster::detail
