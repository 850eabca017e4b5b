/*
 * Turns a child of the metadata block into clock elements or rules appended to the face.
 * `read_clock_child` picks a reader by tag; `read_clock_element` and `read_rule` return either a
 * finished value or the reason for refusal, which `warn_ignored` logs. Both readers pass the
 * `value` attribute through `compile_at_midnight`, keep the compiled expression and use the value
 * at midnight just to check its kind. A refused child adds nothing and does not stop its siblings
 * from being read.
 */
#include "metadata/parser/clock_children.hpp"

#include <expected>
#include <string>

#include <fmt/format.h>

#include "horavelle_platform/log.hpp"
#include "horavelle_core/metadata/parser.hpp"
#include "metadata/parser/attribute_readers.hpp"
#include "metadata/parser/digital_clock.hpp"

namespace horavelle_core::metadata::parser::detail {

namespace xml = horavelle_platform::xml;
using formula::FormulaValue;

namespace {

constexpr horavelle_platform::log::Target logger{"horavelle_core::metadata::parser"};

constexpr std::string_view old_format_reason =
    "the old format: the action is now the tag, such as <rotate id=\"...\" value=\"...\"/>, see "
    "svg-clock-reference.adoc in the plan repository";

// The caller passes `rotate`, `sprite` or `text` here. The checks the three share come first, so a
// missing id or a bad formula is reported before a fault in the attributes of one tag.
std::expected<ClockElement, std::string> read_clock_element(const xml::Node& child,
                                                            const formula::OptionVariables& options) {
    const auto ids = parse_ids(child);
    if (!ids) return std::unexpected(ids.error());
    // An element stores a single id, unlike a rule, which keeps the whole list. With id="a b" the
    // child is refused rather than moving `a` alone.
    if (ids->size() > 1) return std::unexpected(std::string("it moves one group, id names several"));
    const auto written = attribute_value(child, "value");
    if (!written) return std::unexpected(std::string("it needs value"));
    auto compiled = compile_at_midnight(*written, options);
    if (!compiled) return std::unexpected(compiled.error());
    auto& [expression, value] = *compiled;
    // Other kinds than a color pass this test, so a formula such as `$minute % 10` goes through
    // with its midnight value 0.
    if (value.kind() == FormulaValue::Kind::Color) {
        return std::unexpected(fmt::format("formula '{}' gives a color, not a number", *written));
    }

    if (child.local_name == "rotate") {
        // The center may be absent and the pivot is still just a marker name. `resolve_markers`
        // later fills the center from the pivot, and fails the face when an element has both.
        const auto center = parse_center(child);
        if (!center) return std::unexpected(center.error());
        const auto pivot = attribute_value(child, "pivot");
        return ClockElement{ids->front(), Rotate{std::move(expression), *center,
                                                 pivot ? std::optional<std::string>(*pivot) : std::nullopt}};
    }
    if (child.local_name == "sprite") {
        auto glyphs = parse_glyph_placement(child);
        if (!glyphs) return std::unexpected(glyphs.error());
        return ClockElement{ids->front(), Sprite{std::move(expression), std::move(*glyphs)}};
    }
    return ClockElement{ids->front(), Text{std::move(expression)}};
}

// The tag selects the rule kind together with the value kind its formula must give. `show` keeps
// the initial pair, Show and Boolean; `tint` and `fill` replace both parts of it.
std::expected<FaceRule, std::string> read_rule(const xml::Node& child, const formula::OptionVariables& options) {
    auto ids = parse_ids(child);
    if (!ids) return std::unexpected(ids.error());

    RuleKind kind = Show{};
    auto expected = FormulaValue::Kind::Boolean;
    if (child.local_name == "tint") {
        const auto from_text = attribute_value(child, "from");
        // A missing `from` and one that does not parse as a color both end up empty, so they share
        // one reason.
        const auto from = from_text ? settings::parse_color(*from_text) : std::nullopt;
        if (!from) {
            return std::unexpected(std::string("tint needs from, the color the parts are drawn in, as #rrggbb"));
        }
        kind = Tint{*from};
        expected = FormulaValue::Kind::Color;
    } else if (child.local_name == "fill") {
        kind = Fill{};
        expected = FormulaValue::Kind::Color;
    }

    const auto written = attribute_value(child, "value");
    if (!written) return std::unexpected(std::string("it needs value"));
    auto compiled = compile_at_midnight(*written, options);
    if (!compiled) return std::unexpected(compiled.error());
    // The kinds must match exactly, with no conversion: a `show` whose formula gives the number 1
    // is refused, and so is a `fill` whose formula gives true.
    if (compiled->second.kind() != expected) {
        return std::unexpected(fmt::format("value must be {}, it is {}", formula::kind_name(expected),
                                           formula::kind_name(compiled->second.kind())));
    }
    const auto fade = parse_fade(child);
    if (!fade) return std::unexpected(fade.error());
    // All ids are moved into one rule, so the parts it names share one formula and one fade.
    return FaceRule{std::move(*ids), std::move(compiled->first), *fade, kind};
}

void warn_ignored(const xml::Node& child, std::string_view reason) {
    // The arguments of the log call are built before the call, so this test spares `id_part` from
    // making a string when warnings are off.
    if (!logger.enabled(horavelle_platform::log::Level::Warn)) return;
    logger.warn("<{}{}> ignored: {}", child.local_name, id_part(child), reason);
}

}  // namespace

// A default `TimeOfDay` stands for midnight, so `$hour / 12` is evaluated with hour 0. Compile and
// evaluation errors come back in the same form, and callers can pass them on as the reason.
std::expected<std::pair<ValueExpression, FormulaValue>, std::string> compile_at_midnight(
    std::string_view text, const formula::OptionVariables& options) {
    auto expression = formula::compile_formula(text, options);
    if (!expression) return std::unexpected(expression.error());
    auto value = formula::evaluate_formula(*expression, TimeOfDay{});
    if (!value) return std::unexpected(value.error());
    return std::pair{std::move(*expression), *value};
}

void read_clock_child(const xml::Document& document, xml::NodeId id, const formula::OptionVariables& options,
                      FaceMetadata& out) {
    const xml::Node& child = document.node(id);
    const std::string_view tag = child.local_name;
    if (tag == "option") return;
    if (tag == "rotate" || tag == "sprite" || tag == "text") {
        auto element = read_clock_element(child, options);
        if (element) {
            out.elements.push_back(std::move(*element));
        } else {
            warn_ignored(child, element.error());
        }
    } else if (tag == "show" || tag == "tint" || tag == "fill") {
        auto rule = read_rule(child, options);
        if (rule) {
            out.rules.push_back(std::move(*rule));
        } else {
            warn_ignored(child, rule.error());
        }
    } else if (tag == "digital-clock") {
        // Needs the node id rather than the node, because it looks up the parts in the document.
        // It logs its own refusals, so there is no result to check here.
        read_digital_clock(document, id, options, out);
    } else if (tag == "element") {
        warn_ignored(child, old_format_reason);
    } else {
        warn_ignored(child, "unknown tag");
    }
}

}  // namespace horavelle_core::metadata::parser::detail
