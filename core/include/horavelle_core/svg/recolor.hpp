#pragma once
// Recolouring of an SVG text: fill rules set colours, tint rules shift them in
// OkLCh. The text is edited only where a colour value is written, so every
// other byte stays as it was.

#include "horavelle_core/settings.hpp"
#include "horavelle_platform/xml.hpp"

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace horavelle_core::svg::recolor {

using settings::Rgb;
using ByteRange = horavelle_platform::xml::ByteRange;

// ---- OkLCh ------------------------------------------------------------------

// The polar form of Oklab.
struct Oklch {
    double lightness = 0.0;  // 0 for black, about 1 for white
    double chroma = 0.0;     // 0 or more
    double hue = 0.0;        // radians, as atan2 gives it; any angle is accepted back
};

Oklch srgb_to_oklch(Rgb colour);
// Lightness is clamped to 0..1 and a negative or NaN chroma counts as 0; a
// colour outside the sRGB gamut loses chroma (lightness and hue held) until it fits.
Rgb oklch_to_srgb(Oklch colour);

// ---- Requests ---------------------------------------------------------------

struct ColourChange {
    // Every colour becomes this one (a fill rule).
    struct Set {
        Rgb colour;
        friend bool operator==(const Set&, const Set&) = default;
    };
    // Colours are shifted the way that turns `from` into `to` (a tint rule).
    struct Shift {
        Rgb from;
        Rgb to;
        friend bool operator==(const Shift&, const Shift&) = default;
    };
    std::variant<Set, Shift> value;

    static ColourChange set(Rgb colour) { return {Set{colour}}; }
    static ColourChange shift(Rgb from, Rgb to) { return {Shift{from, to}}; }
    friend bool operator==(const ColourChange&, const ColourChange&) = default;
};

struct RecolourRequest {
    std::vector<std::string> ids;  // in the order the rule lists them
    ColourChange change;
    friend bool operator==(const RecolourRequest&, const RecolourRequest&) = default;
};

// A request made ready for one call: a Set keeps its colour, a Shift carries
// its two colours in OkLCh.
struct RecolourTarget {
    struct Shift {
        Oklch reference;
        Oklch new_colour;
    };
    std::span<const std::string> ids;  // borrowed from the request
    std::variant<Rgb, Shift> change;
};

// ---- Operations -------------------------------------------------------------

// The targets of `requests`, in order; a shift between two equal colours is dropped.
std::vector<RecolourTarget> prepare_recolour_targets(std::span<const RecolourRequest> requests);

// The ranges of `text` that hold the values of the named properties on this
// one element, in source order: attributes without a namespace and
// declarations of its `style` attribute, each trimmed of white space.
std::vector<ByteRange> colour_value_ranges(std::string_view text, const horavelle_platform::xml::Node& element,
                                           std::span<const std::string_view> names);

// Whether the range holds "#" and three or six hexadecimal digits.
bool is_hex_color_range(std::string_view text, ByteRange range);

// Recolours the fills, strokes and gradient stops of the requested elements
// and their descendants; the first request that reaches a colour value decides
// it. Fails only when there is something to do and the text does not parse
// ("Failed to parse SVG: {}").
std::expected<std::string, std::string> recolour_svg(std::string_view svg, std::span<const RecolourRequest> requests);

}  // namespace horavelle_core::svg::recolor
