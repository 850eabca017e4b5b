// When the style tracker sees a new look, and what the look is made of.

#include "style_support.hpp"

namespace horavelle_test::style {
namespace {

using Ids = std::vector<std::string>;
using Fade = std::optional<parser::FadeDuration>;

// In the order of face_elements(), since the looks are compared as ordered lists.
const Ids all_elements = {"hand", "readout", "s", "beads"};

// With no size text `face.size` stays unset, and the look then has the factor 0.9.
parser::FaceMetadata face_with(std::vector<parser::FaceRule> rules, const char* size = nullptr) {
    parser::FaceMetadata face;
    face.elements = face_elements();
    face.rules = std::move(rules);
    if (size) face.size = compiled(size);
    return face;
}

// An update has two layers: the outer one holds an error, the inner one is empty when nothing
// changed. Either case records a failure and returns an empty look, so the caller's further checks
// still run. The parameter is taken by value so the look can be moved out.
ClockStyle expect_style(StyleUpdate update, const char* step) {
    EXPECT_TRUE(update.has_value()) << step << ": " << (update ? "" : update.error());
    if (!update || !*update) {
        ADD_FAILURE() << step << ": no new look";
        return {};
    }
    return std::move(**update);
}

// The assert guards the dereference below it. It leaves only this helper, so the calling test goes
// on with its next step.
void expect_no_change(const StyleUpdate& update, const char* step) {
    ASSERT_TRUE(update.has_value()) << step << ": " << update.error();
    EXPECT_FALSE(update->has_value()) << step << ": a new look";
}

// The first update gives a look even without rules. Later times give none although the hand and
// the readout follow the clock: their values are not part of the look.
TEST(StyleTracker, StaticFaceGivesOneLook) {
    const std::string svg = read_fixture("style-face.svg");
    StyleTracker tracker(svg, face_with({}));
    const ClockStyle style = expect_style(tracker.update(at_time(10, 20, 30)), "first");
    EXPECT_EQ(style.face_svg, svg);
    EXPECT_EQ(ids_in(style.background_svg), (Ids{"dial", "glass", "glass_plate", "deco"}));
    EXPECT_EQ(ids_of(style.elements), all_elements);
    EXPECT_EQ(style.fade, std::nullopt);
    EXPECT_EQ(style.size_factor, 0.9f);
    for (const auto time : {at_time(10, 20, 30), at_time(10, 20, 31), at_time(23, 59, 59)}) {
        expect_no_change(tracker.update(time), "later");
    }
}

// The formulas read only options, so their values are settled by the first update. `$seconds` is
// false and hides glass together with glass_plate inside it, and the fade of that rule does not
// matter here because a first look has none.
TEST(StyleTracker, RulesOnOptionsOnlyGiveOneLook) {
    StyleTracker tracker(read_fixture("style-face.svg"),
                         face_with({rule(parser::Show{}, "$seconds", {"glass"}, 300ms),
                                    rule(parser::Fill{}, "#00ff00", {"dial"})},
                                   "$size"));
    const ClockStyle style = expect_style(tracker.update(at_time(1, 0, 0)), "first");
    EXPECT_EQ(ids_in(style.background_svg), (Ids{"dial", "deco"}));
    EXPECT_NE(style.face_svg.find(R"(id="dial" width="200" height="100" fill="#00ff00")"), std::string::npos);
    EXPECT_EQ(style.size_factor, 0.8f);
    expect_no_change(tracker.update(at_time(13, 30, 45)), "later");
}

TEST(StyleTracker, ChangesOfRulesAndSizeOverTheDay) {
    // The size is a percentage: hour 10 gives 80 and the factor 0.8, hour 20 gives 0.9 and hour 22
    // gives 0.92.
    StyleTracker tracker(read_fixture("style-face.svg"),
                         face_with({
                                       rule(parser::Show{}, "$second lt 30", {"glass"}, 300ms),
                                       rule(parser::Fill{}, "if($minute lt 30, #123456, #abcdef)", {"dial"}, 800ms),
                                       rule(parser::Show{}, "$hour lt 22", {"hand"}),
                                       // fails at minute 15, true at every other time
                                       rule(parser::Show{}, "1 / ($minute - 15) lt 100", {"deco"}),
                                   },
                                   "$hour + 70"));
    struct Step {
        // The fields after `changed` are read only for steps that expect a look.
        const char* name;
        TimeOfDay time;
        bool changed;
        Fade fade = std::nullopt;
        float size = 0.0f;
        Ids elements = {};
        Ids background = {};
        const char* dial = "";
    };
    // Each row is judged against the one before it, so the order matters. At 22:15 the deco rule
    // starts failing: that counts as a change, yet deco stays visible. At 22:45:10 second 10 shows
    // the glass again (300 ms), minute 45 switches the dial colour (800 ms), and the deco rule
    // works again with 1 / 30, without a fade; the look takes 800 ms.
    const Step steps[] = {
        {"first look", at_time(10, 0, 0), true, std::nullopt, 0.8f, all_elements,
         {"dial", "glass", "glass_plate", "deco"}, "#123456"},
        {"same values", at_time(10, 0, 10), false},
        {"glass hidden, with its fade", at_time(10, 0, 40), true, 300ms, 0.8f, all_elements, {"dial", "deco"},
         "#123456"},
        {"same values again", at_time(10, 0, 50), false},
        {"size alone, no fade", at_time(20, 0, 50), true, std::nullopt, 0.9f, all_elements, {"dial", "deco"},
         "#123456"},
        {"hand hidden: no renderer, group and pivot cut", at_time(22, 0, 50), true, std::nullopt, 0.92f,
         {"readout", "s", "beads"}, {"dial", "deco"}, "#123456"},
        {"a rule starts failing", at_time(22, 15, 50), true, std::nullopt, 0.92f, {"readout", "s", "beads"},
         {"dial", "deco"}, "#123456"},
        {"a rule fails on both evaluations", at_time(22, 15, 55), false},
        {"three rules change, the longest fade wins", at_time(22, 45, 10), true, 800ms, 0.92f,
         {"readout", "s", "beads"}, {"dial", "glass", "glass_plate", "deco"}, "#abcdef"},
    };
    // One tracker runs through all steps, since it compares new values with those it remembers.
    for (const auto& step : steps) {
        auto update = tracker.update(step.time);
        if (!step.changed) {
            expect_no_change(update, step.name);
            continue;
        }
        const ClockStyle style = expect_style(std::move(update), step.name);
        EXPECT_EQ(style.fade, step.fade) << step.name;
        EXPECT_EQ(style.size_factor, step.size) << step.name;
        EXPECT_EQ(ids_of(style.elements), step.elements) << step.name;
        EXPECT_EQ(ids_in(style.background_svg), step.background) << step.name;
        // The colour has to reach both texts, the full face and the background cut from it.
        const std::string dial = std::string(R"(id="dial" width="200" height="100" fill=")") + step.dial + "\"";
        EXPECT_NE(style.face_svg.find(dial), std::string::npos) << step.name;
        EXPECT_NE(style.background_svg.find(dial), std::string::npos) << step.name;
        // Every look is recoloured from the face as loaded, and keeps every element.
        EXPECT_EQ(ids_in(style.face_svg), ids_in(tracker.face_svg())) << step.name;
    }
}

// At second 5 the first formula is 5 times NaN and gives 0.9, as for a face without a size. The
// infinities end at the bounds of the factor, 1.0 and 0.1.
TEST(StyleTracker, SizeThatIsNotANumberCountsAsNoSize) {
    struct Case {
        const char* size;
        float expected;
    };
    const Case cases[] = {
        {"$second * (0.0 / 0)", 0.9f},
        {"$second + 1.0 / 0", 1.0f},
        {"$second - 1.0 / 0", 0.1f},
    };
    for (const auto& c : cases) {
        StyleTracker tracker(read_fixture("style-face.svg"), face_with({}, c.size));
        const ClockStyle style = expect_style(tracker.update(at_time(0, 0, 5)), c.size);
        EXPECT_EQ(style.size_factor, c.expected) << c.size;
        // A size that never equals itself would restyle the clock on every frame.
        expect_no_change(tracker.update(at_time(0, 0, 5)), c.size);
        // Second 6 evaluates the formula afresh and reaches the same factor, so there is still no
        // new look.
        expect_no_change(tracker.update(at_time(0, 0, 6)), c.size);
    }
}

// The svg element is left open, so applying the fill fails. The error comes once for each new set
// of values, not on every frame.
TEST(StyleTracker, FailedRecolouringIsReportedOnce) {
    const std::string broken = R"(<svg xmlns="http://www.w3.org/2000/svg"><rect id="dial" fill="#000000"/>)";
    StyleTracker tracker(broken, face_with({rule(parser::Fill{}, "if($second lt 30, #ff0000, #00ff00)", {"dial"})}));
    const auto first = tracker.update(at_time(0, 0, 10));
    ASSERT_FALSE(first.has_value());
    EXPECT_TRUE(first.error().starts_with("Failed to parse SVG: ")) << first.error();
    // The values are remembered even though the look failed; this is what keeps the next two
    // updates quiet.
    ASSERT_TRUE(tracker.last_values().has_value());
    expect_no_change(tracker.update(at_time(0, 0, 10)), "same time");
    // Seconds 10 and 20 both give #ff0000. Only second 40 turns the formula to #00ff00 and brings
    // another attempt.
    expect_no_change(tracker.update(at_time(0, 0, 20)), "same values");
    EXPECT_FALSE(tracker.update(at_time(0, 0, 40)).has_value()) << "a new colour is tried again";
}

// A fade needs remembered values to change from. After forgetting, the next update gives a full
// look without one, whether or not the rule's value differs from the look shown before.
TEST(StyleTracker, ForgottenValuesGiveTheCurrentLookWithoutFade) {
    StyleTracker tracker(read_fixture("style-face.svg"),
                         face_with({rule(parser::Show{}, "$second lt 30", {"glass"}, 300ms)}));
    expect_style(tracker.update(at_time(0, 0, 10)), "first");
    tracker.forget_last_values();
    EXPECT_FALSE(tracker.last_values().has_value());
    const ClockStyle same = expect_style(tracker.update(at_time(0, 0, 10)), "same time after forgetting");
    EXPECT_EQ(same.fade, std::nullopt);
    tracker.forget_last_values();
    const ClockStyle changed = expect_style(tracker.update(at_time(0, 0, 40)), "new value after forgetting");
    EXPECT_EQ(changed.fade, std::nullopt);
    EXPECT_EQ(ids_in(changed.background_svg), (Ids{"dial", "deco"}));
    // The update before this one stored its values again, so showing the glass at second 0 is an
    // ordinary change and carries the 300 ms of its rule.
    const ClockStyle back = expect_style(tracker.update(at_time(0, 0, 0)), "back to shown");
    EXPECT_EQ(back.fade, 300ms);
}

}  // namespace
}  // namespace horavelle_test::style
