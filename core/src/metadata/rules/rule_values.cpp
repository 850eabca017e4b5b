// The values of a face's rules at a time of day.

#include "horavelle_core/metadata/rules.hpp"

#include <variant>

namespace horavelle_core::metadata::rules {
namespace {

FormulaValue::Kind expected_kind(const parser::RuleKind& kind) {
    return std::holds_alternative<parser::Show>(kind) ? FormulaValue::Kind::Boolean : FormulaValue::Kind::Color;
}

}  // namespace

bool same_rule_value(const RuleValue& a, const RuleValue& b) {
    // FormulaValue compares kind first, then content with the numeric equality
    // of doubles, which is exactly the rule-value equality.
    return a == b;
}

RuleValue evaluate_typed_value(const FaceRule& rule, const TimeOfDay& time) {
    auto value = rule.value.evaluate(time);
    if (!value || value->kind() != expected_kind(rule.kind)) return std::nullopt;
    return *value;
}

RuleValues evaluate_formula_items(std::span<const FaceRule> rules, const TimeOfDay& time) {
    RuleValues values;
    values.reserve(rules.size());
    for (const auto& rule : rules) values.push_back(evaluate_typed_value(rule, time));
    return values;
}

}  // namespace horavelle_core::metadata::rules
