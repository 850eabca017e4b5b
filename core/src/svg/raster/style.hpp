#pragma once
// The declarations of a `style` attribute, read as librsvg reads them, the
// references in their values, and declarations written after them.

#include "internal.hpp"

#include "horavelle_platform/xml.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace horavelle_core::svg::raster::detail {

// One `name: value` declaration.
struct Declaration {
    // With its escapes decoded (`opac\ity` and `\6f pacity` are `opacity`).
    // librsvg matches property names so and in their case: `FILL` sets nothing.
    std::string name;
    // Without the white space and comments around it and without `!important`.
    std::string_view value;
    bool important = false;
    // The declaration in the style text, from its name to the end of its value
    // or `!important` (the `;` after it left out).
    horavelle_platform::xml::ByteRange range;
};

// The declarations of a style text in order, read with CSS's tokens: comments
// count as white space; a `;` inside a comment, a string, a url or a block
// ((), [] or {}, each closed only by its own closer), or escaped by a
// backslash, separates nothing, and one left open runs to the end of the
// text. A declaration is a name, a `:` and a value, and `!important` at its
// end makes it important. What no property takes is left out, as librsvg
// ignores it: a declaration whose name is not a CSS name, that has no `:`, or
// whose value is empty or holds a closing bracket that closes no block, a
// string broken by a line end, a broken url, `<!--` or `-->`. So is an
// at-rule, which ends at a `;` or after a {} block.
std::vector<Declaration> style_declarations(std::string_view style);

// The value that a style text gives a property: its last `!important`
// declaration, else its last declaration; none when it declares none. A
// caller that knows what values the property takes gives `takes`: a
// declaration whose value it refuses sets nothing, as in librsvg, so that an
// earlier one still holds (`opacity:0.3;opacity:0.5 x` gives 0.3).
std::optional<std::string_view> declared_value(std::string_view style, std::string_view property,
                                               bool (*takes)(std::string_view value) = nullptr);

// The text that ends whatever the style text leaves open at its end: a
// comment, a string, a url, an escape and the blocks around them, innermost
// first. `style + closing(style) + ";name:value"` then declares that value
// wherever the style text stopped. The text may hold a quote or a line feed:
// written into an attribute, it is escaped as any attribute text.
std::string closing(std::string_view style);

// `style` with `declarations` after everything it declares: whatever it leaves
// open is closed first, so that they are declarations of their own. Among
// declarations of equal importance the later wins, and an important one
// after the author's own important ones wins over them all.
std::string declared_last(std::string_view style, std::string_view declarations);

// The edit that declares `declarations` last in the element's `style`
// attribute, or gives it one that declares them.
Edit declare_last(const horavelle_platform::xml::Node& element, std::string_view declarations);

// The ids that a value names as url(#id), in order: each url(...) that holds
// a '#', with the id after it (quotes and white space around it left out).
std::vector<std::string_view> url_ids(std::string_view value);

}  // namespace horavelle_core::svg::raster::detail
