// The ids the clock elements take from the background, cutting them out, and
// which elements a look keeps.

#include "style_support.hpp"

#include "support/log_capture.hpp"

namespace horavelle_test::style {
namespace {

using Ids = std::vector<std::string>;

// The order counts as well as the content: the element's own id, then the pivot marker, or the ten
// frame ids, or the ten glyph ids followed by the marker.
TEST(OccupiedIds, OwnIdFirstThenWhatTheElementDrawsFrom) {
    struct Case {
        const char* name;
        ClockElement element;
        Ids expected;
    };
    // The sprites' formula `$second % 2` only yields 0 and 1, yet all ten digit ids are expected:
    // they follow from the id or prefix, not from the values the formula can reach.
    const Case cases[] = {
        {"hand with pivot marker", hand("h", "pivot"), {"h", "pivot"}},
        {"hand with a centre only", hand("h", std::nullopt), {"h"}},
        {"text", readout("t"), {"t"}},
        {"sprite with frames", frames("s"),
         {"s", "s_0", "s_1", "s_2", "s_3", "s_4", "s_5", "s_6", "s_7", "s_8", "s_9"}},
        {"sprite from a glyph set", glyphs("b", "digit", "m1"),
         {"b", "digit_0", "digit_1", "digit_2", "digit_3", "digit_4", "digit_5", "digit_6", "digit_7", "digit_8",
          "digit_9", "m1"}},
    };
    for (const auto& c : cases) EXPECT_EQ(occupied_ids(c.element), c.expected) << c.name;
}

// The marker "m" serves two hands and "t" is both drawn and hidden, so each appears twice. The
// list is a plain concatenation, and whoever cuts by it has to accept repeated ids.
TEST(BackgroundStripIds, ElementsInOrderThenHiddenWithRepeatsKept) {
    const std::vector<ClockElement> elements = {hand("h", "m"), readout("t"), hand("g", "m")};
    const Ids hidden = {"t", "deco"};
    EXPECT_EQ(background_strip_ids(elements, hidden), (Ids{"h", "m", "t", "g", "m", "t", "deco"}));
    EXPECT_EQ(background_strip_ids({}, {}), Ids{});
}

// Checks the cut by the ids that remain, in document order.
TEST(BackgroundSvg, CutsTheMovingAndHiddenParts) {
    const std::string face = read_fixture("style-face.svg");
    const Ids everything = {"dial",    "glass", "glass_plate", "hand",    "pivot", "readout", "s", "s_0",
                            "s_1",     "beads", "digit_0",     "digit_1", "m1",    "deco"};
    // An assert, because the expected lists below are all written against this one. The fixture
    // holds only s_0, s_1, digit_0 and digit_1, so the cut is also asked for ids such as s_2 that
    // the text lacks.
    ASSERT_EQ(ids_in(face), everything);
    struct Case {
        const char* name;
        std::vector<ClockElement> elements;
        Ids hidden;
        Ids left;
    };
    const Case cases[] = {
        {"nothing to cut", {}, {}, everything},
        {"every clock element", face_elements(), {}, {"dial", "glass", "glass_plate", "deco"}},
        {"a hidden decoration and a hidden child of it", face_elements(), {"deco", "glass_plate"},
         {"dial", "glass"}},
        {"a hand without its pivot cut keeps the marker", {hand("hand", std::nullopt)}, {},
         {"dial", "glass", "glass_plate", "pivot", "readout", "s", "s_0", "s_1", "beads", "digit_0", "digit_1", "m1",
          "deco"}},
    };
    for (const auto& c : cases) {
        const std::string background = background_svg(face, c.elements, c.hidden);
        EXPECT_EQ(ids_in(background), c.left) << c.name;
    }
}

// The `<g>` is left open, so the text is not well-formed XML. The caller still gets a usable
// background, the input unchanged, and learns of the failure only through one warning.
TEST(BackgroundSvg, TextThatCannotBeCutStaysWholeWithAWarning) {
    LogCapture capture;
    const std::string broken = R"(<svg xmlns="http://www.w3.org/2000/svg"><g id="hand"><rect/></svg>)";
    EXPECT_EQ(background_svg(broken, std::vector{hand("hand", "pivot")}, {}), broken);
    const auto messages = capture.messages();
    // Asserted because the checks below index messages[0].
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].level, horavelle_platform::log::Level::Warn);
    EXPECT_EQ(messages[0].target, "horavelle_core::renderer::svg::renderer");
    EXPECT_TRUE(messages[0].message.starts_with("Clock elements stay in the background: Failed to parse SVG: "))
        << messages[0].message;
}

// Hiding compares only the `id` of an element, not the markers, frames or glyphs it draws from.
TEST(RetainVisibleElements, OnlyAnElementsOwnIdHidesIt) {
    const std::vector<ClockElement> elements = {hand("hand", "pivot"), frames("s"), glyphs("beads", "digit", "m1"),
                                                readout("hand"), readout("Hand")};
    struct Case {
        const char* name;
        Ids hidden;
        Ids kept;
    };
    const Case cases[] = {
        {"nothing hidden", {}, {"hand", "s", "beads", "hand", "Hand"}},
        {"markers, frames and glyphs", {"pivot", "s_0", "digit_3", "m1"}, {"hand", "s", "beads", "hand", "Hand"}},
        {"an id two elements share, compared byte for byte", {"hand"}, {"s", "beads", "Hand"}},
        {"an id hidden twice", {"s", "deco", "s"}, {"hand", "beads", "hand", "Hand"}},
    };
    // Hiding "hand" drops both elements with that id and leaves "Hand". The repeated "s" and the
    // unknown "deco" change nothing else, and the kept elements stay in order.
    for (const auto& c : cases) EXPECT_EQ(ids_of(retain_visible_elements(elements, c.hidden)), c.kept) << c.name;
}

}  // namespace
}  // namespace horavelle_test::style
