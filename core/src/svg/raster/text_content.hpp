#pragma once
// Which elements of a drawing librsvg is given, and whose character data it
// may lay out as text.

#include "horavelle_platform/xml.hpp"

#include <span>
#include <string_view>
#include <vector>

namespace horavelle_core::svg::raster::detail {

// For each node (by id), whether it is an element outside `cuts` (sorted,
// disjoint ranges of the text that librsvg is not given).
std::vector<bool> elements_given(const horavelle_platform::xml::Document& document,
                                 std::span<const horavelle_platform::xml::ByteRange> cuts);

// For each node, whether librsvg may lay out its own character data: text,
// tspan and `a` elements, and every element inside what a tref names (a tref
// takes the character data of the whole content of the element it names).
// Only given elements count, and of the text, tspan, `a` and tref elements
// only those that `counts` marks.
std::vector<bool> elements_laid_out(const horavelle_platform::xml::Document& document, const std::vector<bool>& given,
                                    const std::vector<bool>& counts);

// The ids that an element names as `#id` in an href, with or without the
// XLink namespace: what a `use` draws or a tref takes from this document.
std::vector<std::string_view> href_ids(const horavelle_platform::xml::Node& element);

}  // namespace horavelle_core::svg::raster::detail
