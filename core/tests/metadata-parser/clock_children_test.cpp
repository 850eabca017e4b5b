// Clock elements and rules: how each child of the block is read, and the
// warning that names a child that cannot be used.

#include <gtest/gtest.h>

#include "parse_support.hpp"

namespace {

using namespace horavelle_test;
using parser::FadeDuration;
using parser::Point;
using settings::Rgb;

// One row of a check table. `child` is markup placed in a block by itself. `warning` is the
// complete text of the one warning it must cause, so a change of wording in the parser has to be
// carried over here.
struct ChildCase {
    const char* child;
    const char* warning;  // empty: the child is accepted
};

// Each child alone in a block, with a Boolean option `seconds` declared first.
void check_children(std::span<const ChildCase> cases) {
    // The capture is made inside the loop and before the parse, so that the lists compared below
    // hold the warnings of this row alone.
    for (const auto& c : cases) {
        LogCapture capture;
        // The option gives formulas a Boolean `$seconds` to refer to. Rows rely on it: `<sprite
        // id="s" value="$seconds"/>` is accepted, while `$minutes`, which nothing declares, is an
        // unknown variable.
        const auto metadata = parse(face(fmt::format("<option name=\"seconds\" value=\"true\"/>{}", c.child)));
        // A refused child must not make the whole face fail. ASSERT returns from this helper at
        // once, which protects the dereference below but also skips the remaining rows.
        ASSERT_TRUE(metadata.has_value()) << c.child;
        // The two lists are added up because the tables hold both kinds of child: a `<text>` lands
        // in `elements`, a `<show>` in `rules`. An accepted child must give one entry in total.
        const std::size_t made = metadata->elements.size() + metadata->rules.size();
        // The view compares characters. Comparing the bare pointer with "" would compare
        // addresses.
        if (std::string_view(c.warning).empty()) {
            EXPECT_EQ(made, 1u) << c.child;
            // The streamed message is evaluated only when the check fails, that is when the list
            // has an entry, so `front()` is not called on an empty list.
            EXPECT_TRUE(parser_warnings(capture).empty()) << c.child << ": " << parser_warnings(capture).front();
        } else {
            EXPECT_EQ(made, 0u) << c.child;
            // Comparing the whole list also demands that a child with several faults reports just
            // one of them. The rows can therefore fix the order in which the parser checks things.
            EXPECT_EQ(parser_warnings(capture), std::vector<std::string>{c.warning}) << c.child;
        }
    }
}

// Each refused row shows which check comes first. `<sprite id="a b"/>` also lacks a value, yet the
// id is reported. A lone center-x of '1 px' is reported as a bad number, not as half of a pair. A
// bad fade refuses a sprite even without glyphs. Attributes that a tag does not use are not
// checked: a rotate with fade="bad" passes, and so does a text with center-x="x".
TEST(MetadataClockElements, Checks) {
    const ChildCase cases[] = {
        {"<rotate value=\"1\"/>", "<rotate> ignored: it needs id"},
        {"<rotate id=\"  \" value=\"1\"/>", "<rotate id=\"  \"> ignored: it needs id"},
        {"<rotate id=\"a b\" value=\"1\"/>", "<rotate id=\"a b\"> ignored: it moves one group, id names several"},
        {"<sprite id=\"a b\"/>", "<sprite id=\"a b\"> ignored: it moves one group, id names several"},
        {"<text id=\"t\"/>", "<text id=\"t\"> ignored: it needs value"},
        {"<text id=\"t\" value=\"#ff0000\"/>",
         "<text id=\"t\"> ignored: formula '#ff0000' gives a color, not a number"},
        {"<text id=\"t\" value=\"true\"/>", ""},
        {"<text id=\"t\" value=\"$minutes\"/>",
         "<text id=\"t\"> ignored: formula '$minutes' fails: unknown variable $minutes"},
        {"<rotate id=\"h\" value=\"hour\"/>",
         "<rotate id=\"h\"> ignored: formula 'hour' fails: unknown name hour: variables are written with $, "
         "such as $hour"},
        {"<rotate id=\"h\" value=\"$hour * 30\" fade=\"bad\"/>", ""},
        {"<text id=\"t\" value=\"1\" fade=\"-1\" center-x=\"x\" glyphs=\"g\"/>", ""},
        {"<rotate id=\"h\" value=\"1\" center-x=\"12.5\" center-y=\"7\"/>", ""},
        {"<rotate id=\"h\" value=\"1\" center-x=\"12.5\"/>",
         "<rotate id=\"h\"> ignored: center-x and center-y must be given together"},
        {"<rotate id=\"h\" value=\"1\" center-y=\"1\"/>",
         "<rotate id=\"h\"> ignored: center-x and center-y must be given together"},
        {"<rotate id=\"h\" value=\"1\" center-x=\"1 px\"/>",
         "<rotate id=\"h\"> ignored: center-x must be a number, got '1 px'"},
        {"<rotate id=\"h\" value=\"1\" center-x=\"1\" center-y=\"0x10\"/>",
         "<rotate id=\"h\"> ignored: center-y must be a number, got '0x10'"},
        {"<sprite id=\"s\" value=\"1\" glyphs=\"digit\" at=\"m\" fade=\"1.5\"/>",
         "<sprite id=\"s\"> ignored: fade must be a whole number of milliseconds, got '1.5'"},
        {"<sprite id=\"s\" value=\"1\" glyphs=\"digit\" fade=\"x\"/>",
         "<sprite id=\"s\"> ignored: fade must be a whole number of milliseconds, got 'x'"},
        {"<sprite id=\"s\" value=\"1\" fade=\"x\"/>",
         "<sprite id=\"s\"> ignored: fade must be a whole number of milliseconds, got 'x'"},
        {"<sprite id=\"s\" value=\"1\" glyphs=\"digit\"/>",
         "<sprite id=\"s\"> ignored: glyphs and at must be given together"},
        {"<sprite id=\"s\" value=\"1\" at=\"m\"/>", "<sprite id=\"s\"> ignored: glyphs and at must be given together"},
        {"<sprite id=\"s\" value=\"$seconds\"/>", ""},
    };
    check_children(cases);
}

// Unlike a clock element, a rule may name several ids. Its formula must have the type of the rule:
// a Boolean for show, a color for fill. For tint, `from` is checked before the type of the value,
// so from="red" value="1" reports `from`. A formula that fails is reported before a bad fade, as
// the `$nope` row shows.
TEST(MetadataRules, Checks) {
    // The `from` color is read leniently: the number sign may be absent, as in 'ff0000', or
    // doubled, as in ' ##FF0000 ', and spaces around it are dropped. A color name such as 'red' is
    // refused.
    const ChildCase cases[] = {
        {"<show value=\"true\"/>", "<show> ignored: it needs id"},
        {"<show id=\"a b c\" value=\"true\"/>", ""},
        {"<show id=\"a\"/>", "<show id=\"a\"> ignored: it needs value"},
        {"<show id=\"a\" value=\"1\"/>", "<show id=\"a\"> ignored: value must be true or false, it is a number"},
        {"<show id=\"a\" value=\"#ff0000\"/>", "<show id=\"a\"> ignored: value must be true or false, it is a color"},
        {"<fill id=\"a\" value=\"$seconds\"/>", "<fill id=\"a\"> ignored: value must be a color, it is true or false"},
        {"<fill id=\"a\" value=\"2\"/>", "<fill id=\"a\"> ignored: value must be a color, it is a number"},
        {"<fill id=\"a\" value=\"mix(#000000, #ffffff, 0.5)\"/>", ""},
        {"<tint id=\"a\" value=\"#00ff00\"/>",
         "<tint id=\"a\"> ignored: tint needs from, the color the parts are drawn in, as #rrggbb"},
        {"<tint id=\"a\" from=\"red\" value=\"1\"/>",
         "<tint id=\"a\"> ignored: tint needs from, the color the parts are drawn in, as #rrggbb"},
        {"<tint id=\"a\" from=\"ff0000\"/>", "<tint id=\"a\"> ignored: it needs value"},
        {"<tint id=\"a\" from=\" ##FF0000 \" value=\"#00ff00\"/>", ""},
        {"<show id=\"a\" value=\"$nope\" fade=\"x\"/>",
         "<show id=\"a\"> ignored: formula '$nope' fails: unknown variable $nope"},
        {"<show id=\"a\" value=\"true\" fade=\"x\"/>",
         "<show id=\"a\"> ignored: fade must be a whole number of milliseconds, got 'x'"},
    };
    check_children(cases);
}

// Tags are matched by local name and with case: `<h:rotate>` works and `<Rotate>` does not.
// Attributes follow the opposite rule for prefixes. In the last row h:fade="x" would refuse the
// rule if it counted as a fade.
TEST(MetadataChildren, TagsAndNamespaces) {
    const ChildCase cases[] = {
        {"<Rotate id=\"h\" value=\"1\"/>", "<Rotate id=\"h\"> ignored: unknown tag"},
        {"<hands id=\"h\"/>", "<hands id=\"h\"> ignored: unknown tag"},
        {"<h:rotate xmlns:h=\"urn:x\" id=\"h\" value=\"1\"/>", ""},
        {"<element/>",
         "<element> ignored: the old format: the action is now the tag, such as <rotate id=\"...\" "
         "value=\"...\"/>, see svg-clock-reference.adoc in the plan repository"},
        {"<element id=\"x\" action=\"rotate\" value=\"1\"/>",
         "<element id=\"x\"> ignored: the old format: the action is now the tag, such as <rotate id=\"...\" "
         "value=\"...\"/>, see svg-clock-reference.adoc in the plan repository"},
        // A prefixed attribute never counts, even with the right local name.
        {"<rotate xmlns:h=\"urn:x\" h:id=\"h\" value=\"1\"/>", "<rotate> ignored: it needs id"},
        // Unknown attributes are passed over.
        {"<show id=\"a\" value=\"true\" colour=\"red\" xmlns:h=\"urn:x\" h:fade=\"x\"/>", ""},
    };
    check_children(cases);
}

// Covers what is stored from accepted elements. Spaces around an id or a center coordinate are
// dropped, so " hand " becomes "hand" and " 12.5 " becomes 12.5.
TEST(MetadataClockElements, ValuesRead) {
    const auto metadata =
        parse_with_markers(face("<rotate id=\" hand \" value=\"$hour * 30\" center-x=\" 12.5 \" center-y=\"7\"/>"
                                "<rotate id=\"hand\" value=\"$second * 6\" pivot=\" pin \"/>"
                                "<sprite id=\"s\" value=\"$minute % 10\" glyphs=\"digit\" at=\"slot\" fade=\"0\"/>"
                                "<sprite id=\"plain\" value=\"1\" fade=\"300\"/>"
                                "<text id=\"t\" value=\"$minute\"/>"));
    ASSERT_TRUE(metadata.has_value());
    // The size is asserted because `e[0]` to `e[4]` are indexed below without further checks.
    ASSERT_EQ(metadata->elements.size(), 5u);
    const auto& e = metadata->elements;

    // Two elements with the same id are both kept, in order.
    EXPECT_EQ(e[0].id, "hand");
    EXPECT_EQ(e[1].id, "hand");
    // `std::get` throws when the variant holds another kind, so each such call also checks which
    // transform the tag produced.
    const auto& first = std::get<parser::Rotate>(e[0].transform);
    // `text()` gives the formula as the face wrote it, with `$hour`, and not the rewritten form
    // with `__hour` that the evaluator takes.
    EXPECT_EQ(first.angle_expr.text(), "$hour * 30");
    EXPECT_EQ(first.center, (Point{12.5f, 7.0f}));
    EXPECT_FALSE(first.pivot.has_value());
    // The pivot is taken as written; it is looked up only when markers are resolved.
    EXPECT_EQ(std::get<parser::Rotate>(e[1].transform).pivot, " pin ");

    const auto& glyphs = std::get<parser::Sprite>(e[2].transform).glyphs;
    // The optional is dereferenced right below, which is undefined when it is empty, so the test
    // has to stop here in that case.
    ASSERT_TRUE(glyphs.has_value());
    EXPECT_EQ(glyphs->prefix, "digit");
    EXPECT_EQ(glyphs->marker, "slot");
    EXPECT_EQ(glyphs->fade, FadeDuration(0));  // a zero fade is present
    // Without a glyph set the fade is not kept.
    EXPECT_FALSE(std::get<parser::Sprite>(e[3].transform).glyphs.has_value());
    EXPECT_EQ(std::get<parser::Text>(e[4].transform).value_expr.text(), "$minute");
}

// Covers what is stored from accepted rules, in document order. Both uppercase hex digits in
// `from` and a leading plus in a fade are accepted.
TEST(MetadataRules, ValuesRead) {
    const auto metadata =
        parse(face("<show id=\"glass glass_plate glass\" value=\"not false\" fade=\" 300 \"/>"
                   "<tint id=\"bead\" from=\"#FF0000\" value=\"#00ff00\" fade=\"+1500\"/>"
                   "<fill id=\"x\" value=\"#000000\" fade=\"0\"/>"
                   "<show id=\"y\" value=\"true\"/>"));
    ASSERT_TRUE(metadata.has_value());
    ASSERT_EQ(metadata->rules.size(), 4u);
    const auto& r = metadata->rules;
    // The id list is split at spaces and kept as written: order is preserved and the repeated
    // "glass" stays, giving three entries.
    EXPECT_EQ(r[0].ids, (std::vector<std::string>{"glass", "glass_plate", "glass"}));
    EXPECT_TRUE(std::holds_alternative<parser::Show>(r[0].kind));
    EXPECT_EQ(r[0].fade, FadeDuration(300));
    EXPECT_EQ(r[0].value.text(), "not false");
    ASSERT_TRUE(std::holds_alternative<parser::Tint>(r[1].kind));
    EXPECT_EQ(std::get<parser::Tint>(r[1].kind).from, (Rgb{255, 0, 0}));
    EXPECT_EQ(r[1].fade, FadeDuration(1500));
    EXPECT_TRUE(std::holds_alternative<parser::Fill>(r[2].kind));
    // A fade of 0 and a missing fade are different results: the first is a present zero, the
    // second, checked on the next rule, is an empty optional.
    EXPECT_EQ(r[2].fade, FadeDuration(0));
    EXPECT_FALSE(r[3].fade.has_value());
}

// Fixes the accepted spellings of a fade. The largest value is 18446744073709551615, which is 2^64
// - 1. One more is refused and does not wrap round to 0. A minus sign, a fraction, an exponent, a
// unit, an empty text and a lone plus are refused as well.
TEST(MetadataRules, FadeForms) {
    const struct {
        const char* fade;
        std::optional<FadeDuration> value;  // none: refused
    } cases[] = {
        {" 300 ", FadeDuration(300)},
        {"+300", FadeDuration(300)},
        {"0", FadeDuration(0)},
        {"18446744073709551615", FadeDuration(18446744073709551615u)},
        {"18446744073709551616", std::nullopt},
        {"-1", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"300ms", std::nullopt},
    };
    for (const auto& c : cases) {
        LogCapture capture;
        const auto metadata = parse(face(fmt::format("<show id=\"a\" value=\"true\" fade=\"{}\"/>", c.fade)));
        // A bad fade costs only the rule that carries it, so the face itself must still parse in
        // every row.
        ASSERT_TRUE(metadata.has_value());
        if (c.value) {
            ASSERT_EQ(metadata->rules.size(), 1u) << c.fade;
            EXPECT_EQ(metadata->rules[0].fade, c.value) << c.fade;
        } else {
            EXPECT_TRUE(metadata->rules.empty()) << c.fade;
            // The warning quotes the text that was given, so for the empty fade it ends in got ''.
            EXPECT_EQ(parser_warnings(capture),
                      std::vector<std::string>{fmt::format(
                          "<show id=\"a\"> ignored: fade must be a whole number of milliseconds, got '{}'", c.fade)});
        }
    }
}

// Four texts sit in three blocks, one nested and one outside `<metadata>`. The expected order is
// a, b, c, d although c is written before b: the nested block is read as a block of its own, after
// the children of the block around it.
TEST(MetadataChildren, OrderAcrossBlocksAndNestedBlocks) {
    LogCapture capture;
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\">"
        "<metadata><horavelle>"
        "<text id=\"a\" value=\"1\"/>"
        "<horavelle><text id=\"c\" value=\"1\"/></horavelle>"
        "<!-- comment --> text <text id=\"b\" value=\"1\"/>"
        "</horavelle></metadata>"
        "<horavelle><show id=\"r\" value=\"true\"/><text id=\"d\" value=\"1\"/></horavelle>"
        "</svg>";
    const auto metadata = parse(svg);
    ASSERT_TRUE(metadata.has_value());
    std::vector<std::string> ids;
    for (const auto& element : metadata->elements) ids.push_back(element.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(metadata->rules.size(), 1u);
    // The nested block is still reported once, as an unknown child of its parent, even though its
    // contents are read. The comment and loose text between the children cause no warning.
    EXPECT_EQ(parser_warnings(capture), std::vector<std::string>{"<horavelle> ignored: unknown tag"});
}

// A block without children is accepted in silence. Size and background stay unset instead of
// taking a default, so code that uses the result has to handle both being absent.
TEST(MetadataChildren, EmptyBlockIsAValidFace) {
    LogCapture capture;
    const auto metadata = parse(face(""));
    ASSERT_TRUE(metadata.has_value());
    EXPECT_TRUE(metadata->elements.empty());
    EXPECT_TRUE(metadata->rules.empty());
    EXPECT_FALSE(metadata->size.has_value());
    EXPECT_FALSE(metadata->background.has_value());
    EXPECT_TRUE(parser_warnings(capture).empty());
}

}  // namespace
