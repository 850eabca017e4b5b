#pragma once
// The parsed metadata of a face: the groups that move, the rules that change
// the look, the size formula and the background colour. Plain data, made once
// by parse_metadata (metadata/parser.hpp) and never changed afterwards; copying
// is cheap because every formula shares its compiled form.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "horavelle_core/metadata/formula.hpp"
#include "horavelle_core/settings.hpp"

namespace horavelle_core::metadata::parser {

using formula::ValueExpression;
using settings::Rgb;

// A point in the drawing's canvas units (the units of its width and height,
// after the viewBox mapping).
struct Point {
    float x = 0.0f;
    float y = 0.0f;
    friend bool operator==(const Point&, const Point&) = default;
};

// A fade is written in whole milliseconds, up to the largest unsigned 64-bit number.
using FadeDuration = std::chrono::duration<std::uint64_t, std::milli>;

// Where a sprite takes its drawings from a shared glyph set.
struct GlyphPlacement {
    std::string prefix;                // glyphs are the ids prefix_0 .. prefix_9
    std::string marker;                // id of the element at whose centre they are drawn
    std::optional<Point> position;     // the marker's centre, filled in when markers are resolved
    std::optional<FadeDuration> fade;  // a zero fade is present, not absent
};

// The group turns about `center` (or the middle of the drawing without one).
struct Rotate {
    ValueExpression angle_expr;        // degrees, positive turns clockwise
    std::optional<Point> center;       // from center-x/center-y or from the pivot marker
    std::optional<std::string> pivot;  // marker id; stays set once `center` is filled in
};

// The group's first text shows a number.
struct Text {
    ValueExpression value_expr;
};

// The group shows one of several alternative drawings: its own id_0 .. id_9,
// or a shared glyph set.
struct Sprite {
    ValueExpression value_expr;
    std::optional<GlyphPlacement> glyphs;
};

using ElementTransform = std::variant<Rotate, Text, Sprite>;

struct ClockElement {
    std::string id;  // one word, never empty
    ElementTransform transform;
};

// false hides the rule's elements.
struct Show {};
// Every colour of the elements is shifted the way that turns `from` into the formula's colour.
struct Tint {
    Rgb from;
};
// Every colour of the elements is set to the formula's colour.
struct Fill {};

using RuleKind = std::variant<Show, Tint, Fill>;

struct FaceRule {
    std::vector<std::string> ids;  // at least one, in the order written, repeats kept
    ValueExpression value;
    std::optional<FadeDuration> fade;
    RuleKind kind;
};

struct FaceMetadata {
    std::vector<ClockElement> elements;   // in the order met; later ones are drawn over earlier ones
    std::vector<FaceRule> rules;          // in the order met
    std::optional<ValueExpression> size;  // percent of the window, clamped to 10..100 at each use
    std::optional<Rgb> background;
};

// Debug forms, as logged and quoted in errors:
//   Rotate { angle_expr: ValueExpression("$hour * 30"), center: Some((200.0, 200.0)), pivot: None }
//   Sprite { value_expr: ValueExpression("$minute % 10"), glyphs: Some(GlyphPlacement {
//       prefix: "digit", marker: "m2", position: Some((12.5, 7.0)), fade: Some(300ms) }) }
std::string debug_string(const ElementTransform& transform);
std::string debug_string(const GlyphPlacement& placement);
std::string debug_string(const Point& point);
std::string debug_string(FadeDuration fade);

}  // namespace horavelle_core::metadata::parser
