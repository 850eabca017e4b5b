// What counts as a changed rule value, the fade of a change, and the hide and
// recolour lists made from rule values.

#include "rules_support.hpp"

#include <limits>

namespace horavelle_test::rule_helpers {
namespace {

using horavelle_core::metadata::rules::build_hide_and_recolour_lists;
using horavelle_core::metadata::rules::longest_changed_fade;
using horavelle_core::metadata::rules::RuleValue;
using horavelle_core::metadata::rules::RuleValues;
using horavelle_core::metadata::rules::same_rule_value;
using horavelle_core::svg::recolor::ColourChange;
using horavelle_core::svg::recolor::RecolourRequest;

// Values of different kinds are never the same, even where their contents look alike: 1 is not
// true, and black is not false. Numbers follow the comparison of doubles, so 0.0 equals -0.0 and a
// not-a-number differs from itself.
TEST(RuleValueEquality, KindThenContent) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        RuleValue a;
        RuleValue b;
        bool same;
    };
    const Case cases[] = {
        {"none and none", std::nullopt, std::nullopt, true},
        {"none and true", std::nullopt, yes(), false},
        {"true and none", yes(), std::nullopt, false},
        {"true and true", yes(), yes(), true},
        {"true and false", yes(), no(), false},
        {"equal colours", colour(1, 2, 3), colour(1, 2, 3), true},
        {"colours differing in blue", colour(1, 2, 3), colour(1, 2, 4), false},
        {"zero and minus zero", number(0.0), number(-0.0), true},
        {"not-a-number and itself", number(nan), number(nan), false},
        {"one and true", number(1.0), yes(), false},
        {"black and false", colour(0, 0, 0), no(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(same_rule_value(c.a, c.b), c.same) << c.name;
}

// A rule for which only the fade matters. Its formula stays default-constructed, because the tests
// hand the values before and after directly to longest_changed_fade and nothing is evaluated.
parser::FaceRule faded(std::optional<parser::FadeDuration> fade) {
    parser::FaceRule rule;
    rule.ids = {"part"};
    rule.kind = parser::Show{};
    rule.fade = fade;
    return rule;
}

// Rule i is matched with value i of both lists. Of the rules whose value differs, the longest fade
// wins, and rules without a fade add nothing. In the second case rules 1, 3 and 4 change, with 300
// ms, no fade and 1500 ms, which gives 1500 ms. The 1000 ms of the unchanged second rule plays no
// part.
TEST(ChangedFade, LongestFadeOfTheChangedRules) {
    using Fade = std::optional<parser::FadeDuration>;
    const std::vector<parser::FaceRule> rules = {faded(300ms), faded(1000ms), faded(std::nullopt), faded(1500ms)};
    // A view of the first three rules. It and the spans in the cases own nothing, so the vector
    // must outlive them and not be resized.
    const std::span<const parser::FaceRule> three(rules.data(), 3);
    struct Case {
        const char* name;
        std::span<const parser::FaceRule> rules;
        RuleValues before;
        RuleValues after;
        Fade expected;
    };
    // The lists may differ in length, and only positions present in all three are compared. With
    // two values before and four after, the change of the third rule goes unseen, and the result
    // is no fade.
    const Case cases[] = {
        {"first changed with 300 ms, second unchanged with 1 s, third changed without",
         three, {yes(), yes(), yes()}, {no(), yes(), no()}, 300ms},
        {"a fourth changed with 1.5 s", rules, {yes(), yes(), yes(), yes()}, {no(), yes(), no(), no()}, 1500ms},
        {"nothing changed", rules, {yes(), no(), std::nullopt, colour(1, 2, 3)},
         {yes(), no(), std::nullopt, colour(1, 2, 3)}, std::nullopt},
        {"only rules without fade changed", rules, {yes(), yes(), yes(), yes()}, {yes(), yes(), no(), yes()},
         std::nullopt},
        {"absent before, true after", rules, {std::nullopt, yes(), yes(), yes()}, {yes(), yes(), yes(), yes()}, 300ms},
        {"changes beyond a short list are not seen", rules, {yes(), yes()}, {yes(), yes(), no(), no()}, std::nullopt},
        {"rules beyond the values are not seen", rules, {yes()}, {no()}, 300ms},
        {"fades compare across units", rules, {yes(), no(), yes(), no()}, {yes(), yes(), yes(), yes()}, 1500ms},
    };
    for (const auto& c : cases) {
        const Fade fade = longest_changed_fade(c.rules, c.before, c.after);
        EXPECT_EQ(fade, c.expected) << c.name;
    }
    // Without values there is no pair to compare, so no rule counts as changed.
    EXPECT_EQ(longest_changed_fade(rules, {}, {}), std::nullopt);
}

// A show rule hides its parts when its value is false. A fill with a colour gives a Set request,
// and a tint gives a Shift from the rule's own colour to the value. A missing value or one of the
// wrong kind adds nothing.
TEST(HideAndRecolour, ListsFollowRuleOrder) {
    const settings::Rgb red{255, 0, 0};
    const std::vector<parser::FaceRule> rules = {
        show("$seconds", {"glass", "glass_plate"}),
        fill("#00ff00", {"beads"}),
        tint(red, "#ff0000", {"bolts", "rim"}),
        show("$seconds", {"marks"}),
        fill("#0000ff", {"dial"}),
        show("$seconds", {"glass"}),
        tint(red, "#ff0000", {"shadow"}),
    };
    // Values belong to rules by position, so the order here must follow the rules above.
    const RuleValues values = {
        no(),                 // hides both, in order
        colour(0, 255, 0),    // a Set request
        colour(255, 0, 0),    // a Shift between equal colours is still a request
        yes(),                // nothing
        std::nullopt,         // a fill without value: nothing
        no(),                 // glass hidden a second time
        number(3.0),          // a tint with a value of the wrong kind: nothing
    };
    const auto lists = build_hide_and_recolour_lists(rules, values);
    // An id hidden by two rules is listed twice, as glass is. The list keeps rule order and
    // removes no duplicates.
    EXPECT_EQ(lists.hidden_ids, (std::vector<std::string>{"glass", "glass_plate", "glass"}));
    const std::vector<RecolourRequest> expected = {
        {{"beads"}, ColourChange::set({0, 255, 0})},
        {{"bolts", "rim"}, ColourChange::shift(red, red)},
    };
    EXPECT_EQ(lists.recolour, expected);

    // Only the first n rules take part, n being the shorter length.
    const RuleValues short_values = {yes(), colour(1, 2, 3)};
    // Two values against seven rules: the true shows its parts and so hides nothing, the colour
    // recolours the beads, and the other five rules are left out.
    const auto short_lists = build_hide_and_recolour_lists(rules, short_values);
    EXPECT_TRUE(short_lists.hidden_ids.empty());
    EXPECT_EQ(short_lists.recolour, (std::vector<RecolourRequest>{{{"beads"}, ColourChange::set({1, 2, 3})}}));
    // The other way round, ten values against one rule: the nine spare values are ignored, and
    // only the first rule's two ids are hidden.
    const RuleValues long_values(10, no());
    EXPECT_EQ(build_hide_and_recolour_lists(std::span(rules).first(1), long_values).hidden_ids,
              (std::vector<std::string>{"glass", "glass_plate"}));
}

}  // namespace
}  // namespace horavelle_test::rule_helpers
