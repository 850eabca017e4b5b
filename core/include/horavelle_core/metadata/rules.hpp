#pragma once
// Evaluation of a face's show, tint and fill rules and of its size formula at a
// time of day, and what the results mean for the drawing: which ids to hide,
// which colours to change, how long the change of look fades.
//
//     auto values = evaluate_formula_items(face.rules, now);
//     auto lists = build_hide_and_recolour_lists(face.rules, values);
//     auto recoloured = svg::recolor::recolour_svg(face_svg, lists.recolour);
//
// All functions are pure; none logs. A formula that fails gives no value.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "horavelle_core/metadata/formula.hpp"
#include "horavelle_core/metadata/model.hpp"
#include "horavelle_core/svg/recolor.hpp"
#include "horavelle_core/time_of_day.hpp"

namespace horavelle_core::metadata::rules {

using formula::FormulaValue;
using parser::FaceMetadata;
using parser::FaceRule;
using parser::FadeDuration;

// The value of one rule: a Boolean for a show rule, a Color for a tint or fill
// rule, or none (the formula failed or gave a value of another kind).
using RuleValue = std::optional<FormulaValue>;
// One entry per rule, in rule order.
using RuleValues = std::vector<RuleValue>;

// Two rule values are the same when both are none or both hold equal values of
// one kind; numbers compare numerically (0 equals -0, a not-a-number equals
// nothing, not even itself).
bool same_rule_value(const RuleValue& a, const RuleValue& b);

// The rule's value at `time`, when it is of the kind the rule expects.
RuleValue evaluate_typed_value(const FaceRule& rule, const TimeOfDay& time);

// evaluate_typed_value of every rule, in order.
RuleValues evaluate_formula_items(std::span<const FaceRule> rules, const TimeOfDay& time);

// Whether the rule's formula fails when no time variable exists.
bool formula_error_without_time(const FaceRule& rule);

// Whether a rule or the size formula needs the time to be evaluated. The
// formulas of the clock elements do not count: their renderers evaluate them
// on every frame anyway.
bool depends_on_time(const FaceMetadata& face);

// The share of the window that the clock takes: the size formula's number in
// percent, clamped to 10..100 and divided by 100 (0.1..1.0). None without a
// size formula, when it fails, when it gives true or false or a colour, and
// when it gives a not-a-number (which would make a clock of no size).
std::optional<float> size_factor(const FaceMetadata& face, const TimeOfDay& time);

// The longest fade among the rules whose value differs between `before` and
// `after`, compared over the shortest of the three lists. None when no changed
// rule has a fade.
std::optional<FadeDuration> longest_changed_fade(std::span<const FaceRule> rules, std::span<const RuleValue> before,
                                                 std::span<const RuleValue> after);

struct HideAndRecolourLists {
    // The ids of show rules that gave false, in rule order; repeats kept.
    std::vector<std::string> hidden_ids;
    // One request per tint or fill rule that gave a colour, in rule order.
    std::vector<svg::recolor::RecolourRequest> recolour;
};

// What the rule values do to the drawing, over the shorter of the two lists.
HideAndRecolourLists build_hide_and_recolour_lists(std::span<const FaceRule> rules, std::span<const RuleValue> values);

}  // namespace horavelle_core::metadata::rules
