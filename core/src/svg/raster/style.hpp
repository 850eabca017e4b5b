#pragma once
// The declarations of a `style` attribute, read as librsvg reads them, and
// the references in their values.

#include "horavelle_platform/xml.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace horavelle_core::svg::raster::detail {

// One `name: value` declaration.
struct Declaration {
    // With its escapes decoded (`opac\ity` and `\6f pacity` are `opacity`),
    // comments and white space around it left out. librsvg matches property
    // names so and in their case: `FILL` sets nothing.
    std::string name;
    // Without the white space and comments around it and without `!important`.
    std::string_view value;
    bool important = false;
    // The declaration in the style text, from its name to the end of its value
    // (the `;` after it left out).
    horavelle_platform::xml::ByteRange range;
};

// The declarations of a style text in order. Comments count as white space;
// a `;` or `:` inside a string, parentheses or brackets, or after a backslash,
// separates nothing. A declaration without a name or a `:` is left out.
std::vector<Declaration> style_declarations(std::string_view style);

// The value that a style text gives a property: its last `!important`
// declaration, else its last declaration; none when it declares none.
std::optional<std::string_view> declared_value(std::string_view style, std::string_view property);

// The ids that a value names as url(#id), in order: each url(...) that holds
// a '#', with the id after it (quotes and white space around it left out).
std::vector<std::string_view> url_ids(std::string_view value);

}  // namespace horavelle_core::svg::raster::detail
