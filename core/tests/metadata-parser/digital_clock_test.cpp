// The digital clock: generated digit formulas in 12-hour or 24-hour form and
// the am/pm rule.

#include <gtest/gtest.h>

#include "parse_support.hpp"

namespace {

using namespace horavelle_test;
using horavelle_core::TimeOfDay;
using horavelle_core::metadata::formula::evaluate_formula;
using horavelle_core::metadata::formula::FormulaValue;
using parser::FadeDuration;

// The order matters: tests index `elements` by it, with 0 and 1 for the hour digits and 6 for the
// am/pm part, and `digits_at` returns its digits in the same order.
const char* const all_parts =
    "<hour1 id=\"h1\"/><hour2 id=\"h2\"/><minute1 id=\"m1\"/><minute2 id=\"m2\"/>"
    "<second1 id=\"s1\"/><second2 id=\"s2\"/><ampm id=\"ap\"/>";

// Builds a face with one digital clock and parses it. `options` goes in front of the clock, so a
// test can declare the `$format` that the clock attributes refer to.
parser::FaceMetadata clock(std::string_view clock_attributes, std::string_view parts = all_parts,
                           const settings::SettingsMap& saved = {}, std::string_view options = "") {
    auto metadata = parse_with_markers(
        face(fmt::format("{}<digital-clock {}>{}</digital-clock>", options, clock_attributes, parts)), saved);
    // EXPECT is used because ASSERT cannot appear in a function that returns a value. After a
    // failed parse the caller gets empty metadata, so its own size checks fail too.
    EXPECT_TRUE(metadata.has_value());
    return metadata.value_or(parser::FaceMetadata{});
}

// The digits each part shows at a time, in element order.
std::vector<double> digits_at(const parser::FaceMetadata& metadata, TimeOfDay time) {
    std::vector<double> out;
    for (const auto& element : metadata.elements) {
        // Every part of the clock, am/pm included, is expected to be a sprite. `std::get` throws
        // for any other transform.
        const auto value = evaluate_formula(std::get<parser::Sprite>(element.transform).value_expr, time);
        EXPECT_TRUE(value.has_value()) << value.error();
        // A formula that fails or gives no number is entered as -1, which no expected list
        // contains. The list keeps its length, so the other digits still line up.
        out.push_back(value ? value->as_number().value_or(-1) : -1);
    }
    return out;
}

// An empty result means that there is not exactly one rule, or that its formula failed or gave no
// Boolean. It compares unequal to both true and false, so a test that expects `false` cannot pass
// on a broken rule.
std::optional<bool> am_pm_shown(const parser::FaceMetadata& metadata, TimeOfDay time) {
    if (metadata.rules.size() != 1) return std::nullopt;
    const auto value = evaluate_formula(metadata.rules[0].value, time);
    return value ? value->as_boolean() : std::nullopt;
}

// Without a format attribute the text 24 is put into the generated formulas. The test `(24) == 12`
// is false, so `if` selects `$hour`.
TEST(MetadataDigitalClock, DefaultFormatIs24Hours) {
    const auto metadata = clock("");
    ASSERT_EQ(metadata.elements.size(), 7u);
    EXPECT_EQ(std::get<parser::Sprite>(metadata.elements[0].transform).value_expr.text(),
              "if((24) == 12, $hour12, $hour) / 10");
    EXPECT_EQ(std::get<parser::Sprite>(metadata.elements[1].transform).value_expr.text(),
              "if((24) == 12, $hour12, $hour) % 10");
    // Whole-number division turns the hour into a glyph index: 9 / 12 gives 0 for the morning, 13
    // / 12 gives 1 for the afternoon.
    EXPECT_EQ(std::get<parser::Sprite>(metadata.elements[6].transform).value_expr.text(), "$hour / 12");
    // At 13:05:47 the digits are 13 / 10 = 1, 13 % 10 = 3, then 0 and 5, then 4 and 7, and last 13
    // / 12 = 1 for the am/pm part.
    EXPECT_EQ(digits_at(metadata, at(13, 5, 47)), (std::vector<double>{1, 3, 0, 5, 4, 7, 1}));
    EXPECT_EQ(digits_at(metadata, at(9, 5)), (std::vector<double>{0, 9, 0, 5, 0, 0, 0}));
    // The am/pm sprite is made, and its rule hides it.
    ASSERT_EQ(metadata.rules.size(), 1u);
    EXPECT_EQ(metadata.rules[0].ids, std::vector<std::string>{"ap"});
    EXPECT_EQ(metadata.rules[0].value.text(), "(24) == 12");
    EXPECT_TRUE(std::holds_alternative<parser::Show>(metadata.rules[0].kind));
    EXPECT_EQ(am_pm_shown(metadata, at(13, 0)), false);
}

// Each way of writing a 12-hour format must give the same digits. The row with a saved setting
// declares 24 in the face, so it passes only if the saved value replaces the declared one.
TEST(MetadataDigitalClock, TwelveHourFormats) {
    settings::SettingsMap saved;
    saved.insert("format", settings::OptionValue::time_format(settings::HourFormat::Hours12));
    const struct {
        const char* name;
        parser::FaceMetadata metadata;
    } cases[] = {
        {"format 12", clock("format=\"12\"")},
        {"format from a saved 12-hour setting",
         clock("format=\"$format\"", all_parts, saved, "<option name=\"format\" value=\"24\"/>")},
        // A format written as a float behaves as the whole number.
        {"format 12.0", clock("format=\"12.0\"")},
        {"format 24 / 2.0", clock("format=\"24 / 2.0\"")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.metadata.elements.size(), 7u);
        // At 13:05 `$hour12` is 1, so the hour digits are 0 and 1. The am/pm part works from
        // `$hour` and gives 1.
        EXPECT_EQ(digits_at(c.metadata, at(13, 5)), (std::vector<double>{0, 1, 0, 5, 0, 0, 1}));
        // Half past midnight reads as 12 in this form, not 0: the hour digits are 1 and 2, and the
        // am/pm part gives 0.
        EXPECT_EQ(digits_at(c.metadata, at(0, 30)), (std::vector<double>{1, 2, 3, 0, 0, 0, 0}));
        EXPECT_EQ(am_pm_shown(c.metadata, at(13, 5)), true);
        // The rule depends on the format and not on the time, so the am/pm part shows in the
        // morning too.
        EXPECT_EQ(am_pm_shown(c.metadata, at(0, 30)), true);
    }
}

// The format is a formula, so a float, a variable or a conditional that comes to 24 must act like
// a plain 24. The option is declared in each run, though only `$format` refers to it.
TEST(MetadataDigitalClock, TwentyFourHourFormatsWrittenOtherwise) {
    for (const char* format : {"24.0", "$format", "if(false, 12, 24)"}) {
        SCOPED_TRACE(format);
        const auto metadata =
            clock(fmt::format("format=\"{}\"", format), all_parts, {}, "<option name=\"format\" value=\"24\"/>");
        ASSERT_EQ(metadata.elements.size(), 7u);
        EXPECT_EQ(digits_at(metadata, at(13, 5)), (std::vector<double>{1, 3, 0, 5, 0, 0, 1}));
        EXPECT_EQ(am_pm_shown(metadata, at(13, 5)), false);
    }
}

// The format is checked by its value, not by its spelling. `0.0 / 0` does not count as a failing
// formula, but its result equals neither 12 nor 24, so it gets the same warning as 12.5, a Boolean
// or a color.
TEST(MetadataDigitalClock, WholeClockDropped) {
    const struct {
        const char* attributes;
        std::string warning;
    } cases[] = {
        {"format=\"12.5\"", "<digital-clock> ignored: format '12.5' must give 12 or 24"},
        {"id=\"dc\" format=\"true\"", "<digital-clock id=\"dc\"> ignored: format 'true' must give 12 or 24"},
        {"format=\"#ff0000\"", "<digital-clock> ignored: format '#ff0000' must give 12 or 24"},
        {"format=\"0.0 / 0\"", "<digital-clock> ignored: format '0.0 / 0' must give 12 or 24"},
        {"format=\"$fmt\"", "<digital-clock> ignored: formula '$fmt' fails: unknown variable $fmt"},
        {"fade=\"x\"", "<digital-clock> ignored: fade must be a whole number of milliseconds, got 'x'"},
    };
    for (const auto& c : cases) {
        LogCapture capture;
        // Every part has a good fade of its own: a bad fade on the clock still drops them all.
        const auto metadata = clock(c.attributes, "<hour1 id=\"h1\" fade=\"5\"/><ampm id=\"ap\" fade=\"5\"/>");
        EXPECT_TRUE(metadata.elements.empty()) << c.attributes;
        EXPECT_TRUE(metadata.rules.empty()) << c.attributes;
        // The clock is reported once as a whole, with no further warning for its parts.
        EXPECT_EQ(parser_warnings(capture), std::vector<std::string>{c.warning});
    }
}

// Five of the eight parts are faulty, and each is dropped with its own warning while the clock and
// the other parts stay. The warnings name the clock without its id, even though it has one here.
TEST(MetadataDigitalClock, PartsDroppedAlone) {
    LogCapture capture;
    const auto metadata = clock("id=\"dc\" fade=\"300\"",
                                "<minutes1 id=\"m\"/>"
                                "<hour1/>"
                                "<hour2 id=\"a b\"/>"
                                "<minute1 id=\"m1\" fade=\"-5\"/>"
                                "<minute2 id=\"m2\" at=\"slot\"/>"
                                "text <!-- c -->"
                                "<second1 id=\"s1\" fade=\"0\" value=\"99\"/>"
                                "<second2 id=\"s2\"/>"
                                "<x:ampm xmlns:x=\"urn:x\" id=\"ap\" glyphs=\"g\" at=\"slot\"/>");
    EXPECT_EQ(parser_warnings(capture),
              (std::vector<std::string>{
                  "<digital-clock><minutes1 id=\"m\"> ignored: unknown part",
                  "<digital-clock><hour1> ignored: it needs id",
                  "<digital-clock><hour2 id=\"a b\"> ignored: it is one group, id names several",
                  "<digital-clock><minute1 id=\"m1\"> ignored: fade must be a whole number of milliseconds, got '-5'",
                  "<digital-clock><minute2 id=\"m2\"> ignored: glyphs and at must be given together",
              }));
    ASSERT_EQ(metadata.elements.size(), 3u);
    EXPECT_EQ(metadata.elements[0].id, "s1");
    // Its own zero fade wins over the clock's 300; a `value` on a part is not read.
    EXPECT_EQ(std::get<parser::Sprite>(metadata.elements[0].transform).value_expr.text(), "$second / 10");
    EXPECT_EQ(metadata.elements[1].id, "s2");
    // The part is written `<x:ampm>`: a prefix on a part's tag is ignored, as it is for other
    // children.
    EXPECT_EQ(metadata.elements[2].id, "ap");
    const auto& glyphs = std::get<parser::Sprite>(metadata.elements[2].transform).glyphs;
    ASSERT_TRUE(glyphs.has_value());
    EXPECT_EQ(glyphs->fade, FadeDuration(300));
    ASSERT_EQ(metadata.rules.size(), 1u);
    // An am/pm part hands its fade to two places, the glyphs of its sprite and its visibility
    // rule. It sets none itself, so both get the clock's 300.
    EXPECT_EQ(metadata.rules[0].fade, FadeDuration(300));
}

// Kinds may repeat and are interleaved here, so a formula or warning attached to the wrong part
// would show up as a wrong digit or a misplaced message.
TEST(MetadataDigitalClock, RepeatedPartsEachGetTheFormulaOfTheirKindOrTheirOwnWarning) {
    std::string parts;
    for (int i = 0; i < 3; ++i) {
        // The index `{0}` is used three times, so each round adds h, a and m with the same number,
        // which gives nine parts in all.
        parts += fmt::format("<hour1 id=\"h{0}\"/><ampm id=\"a{0}\"/><minute2 id=\"m{0}\"/>", i);
    }
    settings::SettingsMap saved;
    saved.insert("format", settings::OptionValue::time_format(settings::HourFormat::Hours12));
    const auto metadata = clock("format=\"$format\"", parts, saved, "<option name=\"format\" value=\"24\"/>");
    ASSERT_EQ(metadata.elements.size(), 9u);
    // Each group of three is hour1, ampm, minute2. With a 12-hour format at 13:05 that is 1 / 10 =
    // 0, 13 / 12 = 1 and 5 % 10 = 5.
    EXPECT_EQ(digits_at(metadata, at(13, 5)), (std::vector<double>{0, 1, 5, 0, 1, 5, 0, 1, 5}));
    EXPECT_EQ(digits_at(metadata, at(0, 30)), (std::vector<double>{1, 0, 0, 1, 0, 0, 1, 0, 0}));
    ASSERT_EQ(metadata.rules.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(metadata.rules[i].ids, std::vector<std::string>{fmt::format("a{}", i)});
        EXPECT_EQ(evaluate_formula(metadata.rules[i].value, at(13, 0)), FormulaValue::boolean(true));
    }

    // A comment in the format swallows the brackets that the hour formulas and
    // the am/pm test put around it: every such part is dropped with its warning.
    LogCapture capture;
    // The format passes the clock's own check, since the comment leaves just 24. It breaks only
    // where more text follows it, as in `(24 // 12) == 12`.
    const auto broken = clock("format=\"24 // 12\"", parts);
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i) {
        expected.push_back(fmt::format(
            "<digital-clock><hour1 id=\"h{}\"> ignored: formula 'if((24 // 12) == 12, $hour12, $hour) / 10' does not "
            "parse: Found an unmatched opening parenthesis '('.",
            i));
        expected.push_back(fmt::format(
            "<digital-clock><ampm id=\"a{}\"> ignored: formula '(24 // 12) == 12' does not parse: Found an unmatched "
            "opening parenthesis '('.",
            i));
    }
    EXPECT_EQ(parser_warnings(capture), expected);
    std::vector<std::string> ids;
    for (const auto& element : broken.elements) ids.push_back(element.id);
    // The minute parts survive because their formulas do not contain the format text.
    EXPECT_EQ(ids, (std::vector<std::string>{"m0", "m1", "m2"}));
    EXPECT_TRUE(broken.rules.empty());
}

// A part's own fade wins over the clock's 300, even when it is 0. A part without one takes the
// 300.
TEST(MetadataDigitalClock, PartFades) {
    const auto metadata = clock("fade=\"300\"",
                                "<second1 id=\"a\" glyphs=\"g\" at=\"m\" fade=\"0\"/>"
                                "<second2 id=\"b\" glyphs=\"g\" at=\"m\"/>"
                                "<ampm id=\"c\" fade=\"20\"/>");
    ASSERT_EQ(metadata.elements.size(), 3u);
    EXPECT_EQ(std::get<parser::Sprite>(metadata.elements[0].transform).glyphs->fade, FadeDuration(0));
    EXPECT_EQ(std::get<parser::Sprite>(metadata.elements[1].transform).glyphs->fade, FadeDuration(300));
    // This part has no glyphs, so its sprite has nowhere to keep a fade. The 20 still reaches the
    // am/pm rule, as checked below.
    EXPECT_FALSE(std::get<parser::Sprite>(metadata.elements[2].transform).glyphs.has_value());
    ASSERT_EQ(metadata.rules.size(), 1u);
    EXPECT_EQ(metadata.rules[0].fade, FadeDuration(20));
}

// The clock is replaced by its parts at the place where it stands. Its am/pm part adds an element
// and a rule, so `ap` must lie between the neighbours in both lists.
TEST(MetadataDigitalClock, PartsTakeTheirPlaceAmongOtherChildren) {
    const auto metadata =
        parse(face("<text id=\"before\" value=\"1\"/><show id=\"r1\" value=\"true\"/>"
                   "<digital-clock><ampm id=\"ap\"/><second2 id=\"s\"/></digital-clock>"
                   "<text id=\"after\" value=\"1\"/><show id=\"r2\" value=\"true\"/>"));
    ASSERT_TRUE(metadata.has_value());
    std::vector<std::string> ids;
    for (const auto& element : metadata->elements) ids.push_back(element.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"before", "ap", "s", "after"}));
    std::vector<std::string> rule_ids;
    for (const auto& rule : metadata->rules) rule_ids.push_back(rule.ids.front());
    EXPECT_EQ(rule_ids, (std::vector<std::string>{"r1", "ap", "r2"}));
}

}  // namespace
