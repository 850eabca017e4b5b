// Rule values, time dependence and the size factor, evaluated with real face formulas.

#include "rules_support.hpp"

#include <cmath>
#include <limits>

namespace horavelle_test::rule_helpers {
namespace {

using horavelle_core::metadata::rules::depends_on_time;
using horavelle_core::metadata::rules::evaluate_formula_items;
using horavelle_core::metadata::rules::evaluate_typed_value;
using horavelle_core::metadata::rules::formula_error_without_time;
using horavelle_core::metadata::rules::RuleValue;
using horavelle_core::metadata::rules::size_factor;

// A show rule needs true or false, a fill or tint needs a colour. A value of another kind and a
// formula that fails both end as no value. This is decided afresh for each time: the same tint
// gives green at second 15 and nothing at second 45, where its formula yields 3.
TEST(RuleValues, OnlyAValueOfTheRuleKindCounts) {
    struct Case {
        const char* name;
        parser::FaceRule rule;
        TimeOfDay time;
        RuleValue expected;
    };
    // Note $second, the time, against $seconds, the option that test_options sets to true. The
    // failing formula divides 10 by zero at second 30. At second 40 it is 10 / 10, which is
    // greater than 0. Mixing black and white in halves gives 127.5, rounded up to 0x80.
    const Case cases[] = {
        {"show true before half past", show("$second lt 30"), at(1, 2, 10), yes()},
        {"show false after half past", show("$second lt 30"), at(1, 2, 30), no()},
        {"show of a colour", show("#ff0000"), at(0, 0, 0), std::nullopt},
        {"show of a number", show("1"), at(0, 0, 0), std::nullopt},
        {"fill of a colour", fill("$accent"), at(0, 0, 0), colour(0x33, 0x66, 0xcc)},
        {"fill of a number", fill("3"), at(0, 0, 0), std::nullopt},
        {"fill of true", fill("$seconds"), at(0, 0, 0), std::nullopt},
        {"tint of a colour", tint({255, 0, 0}, "mix(#000000, #ffffff, 0.5)"), at(0, 0, 0), colour(0x80, 0x80, 0x80)},
        {"tint of a number", tint({255, 0, 0}, "if($second lt 30, #00ff00, 3)"), at(0, 0, 45), std::nullopt},
        {"tint changing kind", tint({255, 0, 0}, "if($second lt 30, #00ff00, 3)"), at(0, 0, 15), colour(0, 255, 0)},
        {"failing at half past", show("10 / ($second - 30) gt 0"), at(0, 0, 30), std::nullopt},
        {"not failing later", show("10 / ($second - 30) gt 0"), at(0, 0, 40), yes()},
    };
    for (const auto& c : cases) {
        // Both sides are turned into text by describe, so a missing value compares as "none" and a
        // mismatch prints in readable form.
        EXPECT_EQ(describe(evaluate_typed_value(c.rule, c.time)), describe(c.expected)) << c.name;
    }
}

// A rule without a usable value keeps its place as an empty entry. The lists made from the values
// pair them with the rules by position, so leaving an entry out would shift all later ones. At
// second 30 the first rule is false and the last divides by zero.
TEST(RuleValues, OneEntryPerRuleInRuleOrder) {
    const std::vector<parser::FaceRule> rules = {show("$second lt 30"), fill("3"), fill("#00ff00"),
                                                 show("10 / ($second - 30) gt 0")};
    const auto values = evaluate_formula_items(rules, at(12, 0, 30));
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(describe(values[0]), describe(no()));
    EXPECT_EQ(describe(values[1]), "none");
    EXPECT_EQ(describe(values[2]), describe(colour(0, 255, 0)));
    EXPECT_EQ(describe(values[3]), "none");
    EXPECT_TRUE(evaluate_formula_items({}, at(0, 0, 0)).empty());
}

// Options are fixed when a formula is compiled, so only a variable of the time makes a face depend
// on it. One such rule, or a size that reads the time, is enough, wherever it stands among others
// that do not.
TEST(TimeDependence, OnlyRulesAndSizeThatNeedTheTimeCount) {
    struct Case {
        const char* name;
        std::vector<parser::FaceRule> rules;
        const char* size;  // null: no size formula
        bool expected;
    };
    std::vector<parser::ClockElement> elements = {
        {"hand", parser::Rotate{compiled("$second * 6"), std::nullopt, std::nullopt}}};
    const Case cases[] = {
        {"nothing at all", {}, nullptr, false},
        {"a rule on the seconds", {show("$second lt 30")}, nullptr, true},
        {"a rule on an option", {show("$seconds")}, nullptr, false},
        {"options first, then the time", {fill("$accent"), show("$seconds"), show("$hour lt 12")}, nullptr, true},
        {"a rule failing only at some times", {show("10 / ($second - 30) gt 0")}, nullptr, true},
        {"a size from an option", {}, "$size", false},
        {"a size from the time", {}, "50 + $second", true},
        {"rules on options, size from the time", {show("$seconds")}, "$minute + 10", true},
    };
    for (const auto& c : cases) {
        parser::FaceMetadata face;
        face.elements = elements;  // the hand reads the time, but elements never count
        face.rules = c.rules;
        if (c.size) face.size = compiled(c.size);
        EXPECT_EQ(depends_on_time(face), c.expected) << c.name;
    }
    // This asks whether a formula fails when it is given no time. $millisecond does. The option
    // $seconds was already settled at compile time, so its formula still has a value.
    EXPECT_TRUE(formula_error_without_time(show("$millisecond gt 500")));
    EXPECT_FALSE(formula_error_without_time(show("not $seconds")));
}

// The percent is clamped to 10 to 100 and divided by 100, so 55 gives 0.55 and 150 gives 1. At
// second 20 the formula is 80 + 100 / -10 = 70, hence 0.7. At second 30 it divides whole numbers
// by zero, which fails and leaves no size, whereas 1.0 / 0 is infinity and is clamped to 1.
TEST(SizeFactor, PercentClampedToTenToHundred) {
    // Stands for "no factor expected". A real factor lies between 0.1 and 1, so it cannot be
    // mistaken for this.
    constexpr float none = -1.0f;
    struct Case {
        const char* formula;  // null: no size formula
        std::int32_t option;
        TimeOfDay time;
        float expected;
    };
    const Case cases[] = {
        {nullptr, 0, at(0, 0, 0), none},
        {"$size", 150, at(0, 0, 0), 1.0f},
        {"$size", 5, at(0, 0, 0), 0.1f},
        {"$size", 55, at(0, 0, 0), 0.55f},
        {"$size", -40, at(0, 0, 0), 0.1f},
        {"$size + 0.5", 80, at(0, 0, 0), 0.805f},
        {"$size gt 50", 80, at(0, 0, 0), none},
        {"#808080", 80, at(0, 0, 0), none},
        {"$size + 100 / ($second - 30)", 80, at(0, 0, 30), none},
        {"$size + 100 / ($second - 30)", 80, at(0, 0, 20), 0.7f},
        // Infinities are numbers out of range like any other.
        {"1.0 / 0", 80, at(0, 0, 0), 1.0f},
        {"-1.0 / 0", 80, at(0, 0, 0), 0.1f},
        // A not-a-number would give a clock of no size: it counts as no size.
        {"0.0 / 0", 80, at(0, 0, 0), none},
        {"$size * (0.0 / 0)", 80, at(0, 0, 0), none},
    };
    for (const auto& c : cases) {
        settings::SettingsMap options = test_options();
        // Replaces the 150 that test_options sets. It has to happen before the compilation, which
        // reads the options.
        options.insert("size", settings::OptionValue::number(c.option));
        parser::FaceMetadata face;
        if (c.formula) face.size = compiled(c.formula, options);
        const auto factor = size_factor(face, c.time);
        const char* name = c.formula ? c.formula : "no size formula";
        if (c.expected == none) {
            // The dereference in the message is reached only when the check fails, which is when a
            // factor exists.
            EXPECT_FALSE(factor.has_value()) << name << " gave " << *factor;
        } else {
            ASSERT_TRUE(factor.has_value()) << name;
            EXPECT_EQ(*factor, c.expected) << name << " with " << c.option;
        }
    }
}

}  // namespace
}  // namespace horavelle_test::rule_helpers
