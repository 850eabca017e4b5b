/*
 * Turns short formula texts into the rules, values and times that the rule tests feed to the code
 * under test. A text is compiled against a fixed set of options, and the resulting expression goes
 * into a show, fill or tint rule, by default for the single part "part". The options are read at
 * compile time, so a test that wants other values must pass its own set to the compilation. Small
 * makers for expected values and a text form for comparing them complete the set. No state is
 * shared between calls.
 */
#pragma once
// Test helpers: faces and rules made from formula texts with a fixed set of options.

#include "horavelle_core/metadata/rules.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace horavelle_test::rule_helpers {

using namespace horavelle_core;
using namespace horavelle_core::metadata;
using namespace std::chrono_literals;
using horavelle_core::metadata::rules::RuleValue;

// seconds = true, size = 150, accent = #3366cc
inline settings::SettingsMap test_options() {
    settings::SettingsMap options;
    options.insert("seconds", settings::OptionValue::boolean(true));
    options.insert("size", settings::OptionValue::number(150));
    options.insert("accent", settings::OptionValue::color({0x33, 0x66, 0xcc}));
    return options;
}

// A text that does not compile marks the test as failed but does not stop it: an empty expression
// is returned, and later checks may then fail as well. The first failure, with the compiler's
// message, is the one to read.
inline formula::ValueExpression compiled(std::string_view text, const settings::SettingsMap& options = test_options()) {
    auto expression = formula::compile_formula(text, options);
    EXPECT_TRUE(expression.has_value()) << text << ": " << expression.error();
    return expression ? *expression : formula::ValueExpression();
}

// The members are given by position, so the order ids, formula, fade, kind must follow the
// declaration of FaceRule.
inline parser::FaceRule rule(parser::RuleKind kind, std::string_view text, std::initializer_list<std::string> ids = {"part"},
                             std::optional<parser::FadeDuration> fade = std::nullopt) {
    return parser::FaceRule{std::vector<std::string>(ids), compiled(text), fade, kind};
}

inline parser::FaceRule show(std::string_view text, std::initializer_list<std::string> ids = {"part"}) {
    return rule(parser::Show{}, text, ids);
}

inline parser::FaceRule fill(std::string_view text, std::initializer_list<std::string> ids = {"part"}) {
    return rule(parser::Fill{}, text, ids);
}

// The colour is the one to shift from. The one to shift to is the value of the formula.
inline parser::FaceRule tint(settings::Rgb from, std::string_view text, std::initializer_list<std::string> ids = {"part"}) {
    return rule(parser::Tint{from}, text, ids);
}

inline TimeOfDay at(std::uint32_t hour, std::uint32_t minute, std::uint32_t second) {
    return TimeOfDay{hour, minute, second, 0};
}

inline RuleValue yes() { return formula::FormulaValue::boolean(true); }
inline RuleValue no() { return formula::FormulaValue::boolean(false); }
inline RuleValue colour(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return formula::FormulaValue::color({r, g, b});
}
inline RuleValue number(double value) { return formula::FormulaValue::number(value); }

inline std::string describe(const RuleValue& value) {
    return value ? formula::debug_string(*value) : std::string("none");
}

}  // namespace horavelle_test::rule_helpers
