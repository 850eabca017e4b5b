// Whole face files: a complete face read end to end, and hostile documents
// that must fail with a message or be read without harm, never crash.

#include <gtest/gtest.h>

#include "parse_support.hpp"
#include "support/guarded_text.hpp"

namespace {

using namespace horavelle_test;
using horavelle_core::metadata::formula::evaluate_formula;
using horavelle_core::metadata::formula::FormulaValue;
using parser::FadeDuration;
using parser::Point;
using settings::OptionValue;
using namespace std::string_literals;

// Runs one fixture through options, saved settings, markers, elements, a digital clock and rules
// together. The expected values combine the fixture with the three settings saved here, so a
// change to either has to be matched below.
TEST(MetadataFaceFile, BeadClockEndToEnd) {
    LogCapture capture;
    settings::SettingsMap saved;
    saved.insert("format", OptionValue::time_format(settings::HourFormat::Hours12));
    // The type is wrong on purpose: the face declares `seconds` as a Boolean. The saved number
    // must be ignored with one warning and must not stop the other settings from being used.
    saved.insert("seconds", OptionValue::number(1));
    saved.insert("size", OptionValue::number(60));
    const std::string svg = read_fixture("metadata-bead-clock.svg");
    const auto metadata = parser::parse_metadata(svg, saved, markers_at({200.0f, 200.0f}));
    ASSERT_TRUE(metadata.has_value()) << metadata.error();

    EXPECT_EQ(parser_warnings(capture),
              std::vector<std::string>{"Setting seconds = Number(1) ignored: the clock declares it as Boolean(true)"});
    EXPECT_EQ(metadata->background, (settings::Rgb{0x10, 0x18, 0x20}));
    ASSERT_TRUE(metadata->size.has_value());
    // The text of the formula is kept as written, including the space at its end.
    EXPECT_EQ(metadata->size->text(), "$size ");
    // The result is the saved 60. The formula does not use the time, so a default one will do.
    EXPECT_EQ(evaluate_formula(*metadata->size, {}), FormulaValue::number(60));

    std::vector<std::string> ids;
    for (const auto& element : metadata->elements) ids.push_back(element.id);
    EXPECT_EQ(ids,
              (std::vector<std::string>{"hour-hand", "second-hand", "d-h1", "d-h2", "d-m1", "d-m2", "d-ampm", "day"}));
    // The debug text covers all fields at once. The center is the position handed out by
    // `markers_at`, and the pivot keeps its name after it has been resolved.
    EXPECT_EQ(debug_string(metadata->elements[1].transform),
              "Rotate { angle_expr: ValueExpression(\"$second * 6\"), center: Some((200.0, 200.0)), "
              "pivot: Some(\"pin\") }");
    // The clock's format goes into the digit formula as text, `($format)`, and not as its value.
    // The setting therefore takes effect when the formula is evaluated.
    EXPECT_EQ(debug_string(metadata->elements[3].transform),
              "Sprite { value_expr: ValueExpression(\"if(($format) == 12, $hour12, $hour) % 10\"), "
              "glyphs: Some(GlyphPlacement { prefix: \"digit\", marker: \"slot-2\", "
              "position: Some((200.0, 200.0)), fade: Some(0ns) }) }");

    // The last of the four rules is not written as one in the face: it comes from the am/pm part
    // of the digital clock.
    ASSERT_EQ(metadata->rules.size(), 4u);
    EXPECT_EQ(metadata->rules[0].ids, (std::vector<std::string>{"second-hand", "seconds-ring"}));
    EXPECT_EQ(metadata->rules[0].fade, FadeDuration(300));
    EXPECT_EQ(evaluate_formula(metadata->rules[1].value, {}), FormulaValue::color({0xe0, 0xb0, 0x40}));
    EXPECT_EQ(evaluate_formula(metadata->rules[2].value, {}), FormulaValue::color({0x4c, 0x52, 0x58}));
    // The saved 12-hour format shows the am/pm part.
    EXPECT_EQ(metadata->rules[3].ids, std::vector<std::string>{"d-ampm"});
    EXPECT_EQ(evaluate_formula(metadata->rules[3].value, {}), FormulaValue::boolean(true));
}

// Parses the same input twice in one process, so anything a first parse left behind and a second
// one picked up would show as a difference.
TEST(MetadataFaceFile, SameTextAndSettingsGiveSameResultAndWarnings) {
    const std::string svg = read_fixture("metadata-bead-clock.svg");
    settings::SettingsMap saved;
    saved.insert("beadcolor", OptionValue::boolean(true));
    LogCapture first_capture;
    const auto first = parser::parse_metadata(svg, saved, markers_at({1.0f, 1.0f}));
    // Read before the second parse starts, while the first capture can hold only the warnings of
    // the first run.
    const auto first_warnings = parser_warnings(first_capture);
    LogCapture second_capture;
    const auto second = parser::parse_metadata(svg, saved, markers_at({1.0f, 1.0f}));
    ASSERT_TRUE(first.has_value() && second.has_value());
    EXPECT_EQ(first_warnings, parser_warnings(second_capture));
    // The sizes must agree before the loop, because `second` is indexed up to the length of
    // `first`.
    ASSERT_EQ(first->elements.size(), second->elements.size());
    for (std::size_t i = 0; i < first->elements.size(); ++i) {
        // Comparing debug texts takes in the kind of transform and all the fields it prints.
        EXPECT_EQ(debug_string(first->elements[i].transform), debug_string(second->elements[i].transform));
    }
}

// Entities declared in the document itself are ordinary XML, so the id and the formula must arrive
// with the replacement text already in them.
TEST(MetadataHostileFaces, InternalEntitiesAreExpanded) {
    const auto metadata = parse(read_fixture("metadata-internal-entity.svg"));
    ASSERT_TRUE(metadata.has_value()) << metadata.error();
    ASSERT_EQ(metadata->elements.size(), 1u);
    EXPECT_EQ(metadata->elements[0].id, "hour-hand");
    EXPECT_EQ(std::get<parser::Rotate>(metadata->elements[0].transform).angle_expr.text(), "$hour * 30 + 0");
}

TEST(MetadataHostileFaces, EntityBombIsRefusedBeforeItIsExpanded) {
    // A gigabyte of text from a few hundred bytes: the expansion is cut off by
    // the limit on how much the input may grow, not carried through.
    const auto metadata = parse(read_fixture("metadata-entity-bomb.svg"));
    ASSERT_FALSE(metadata.has_value());
    // Only the start is compared, because the position that follows depends on where the parser
    // stops.
    EXPECT_TRUE(metadata.error().starts_with(
        "Failed to parse SVG: limit on input amplification factor (from DTD and entities) breached at line "))
        << metadata.error();
}

// Two outcomes are allowed, a refusal or a face without the rule, because the point is only that
// the outside text does not get in.
TEST(MetadataHostileFaces, ExternalEntitiesAreNeverRead) {
    LogCapture capture;
    const auto metadata = parse(read_fixture("metadata-external-entity.svg"));
    if (metadata.has_value()) {
        // Read without the entity: the rule has no usable value.
        EXPECT_TRUE(metadata->rules.empty());
    } else {
        EXPECT_TRUE(metadata.error().starts_with("Failed to parse SVG: ")) << metadata.error();
    }
    // Looks through all captured log texts and not just the parser's warnings, so that contents of
    // an outside file would be noticed wherever they were logged.
    for (const auto& text : capture.texts()) EXPECT_EQ(text.find("root:"), std::string::npos) << text;
}

// Each document breaks a rule of XML or of its encoding, so the whole face is refused. This
// differs from a well-formed face with an unusable child, which loses only that child.
TEST(MetadataHostileFaces, RefusedDocuments) {
    const struct {
        const char* name;
        // A `std::string` and not a character pointer, because the row with the NUL byte needs its
        // length: built from a plain pointer, the text would end at that byte.
        std::string svg;
    } cases[] = {
        {"unclosed element", "<svg><metadata><horavelle></metadata></svg>"},
        {"no root", ""},
        {"text only", "not xml at all"},
        {"two roots", "<svg/><svg/>"},
        {"bad attribute", "<svg><horavelle size=90/></svg>"},
        {"duplicate attribute", "<svg><horavelle><text id=\"a\" id=\"b\" value=\"1\"/></horavelle></svg>"},
        {"undefined entity", "<svg><horavelle><text id=\"&nope;\" value=\"1\"/></horavelle></svg>"},
        {"invalid UTF-8", "<svg><horavelle><text id=\"\xff\xfe\" value=\"1\"/></horavelle></svg>"},
        {"truncated UTF-8", "<svg><horavelle><text id=\"a\xe2\x82\" value=\"1\"/></horavelle></svg>"},
        {"NUL byte", "<svg><horavelle><text id=\"a\0\" value=\"1\"/></horavelle></svg>"s},
        {"entity holding markup",
         "<!DOCTYPE svg [<!ENTITY m \"<text id='x' value='1'/>\">]><svg><horavelle>&m;</horavelle></svg>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto metadata = parse(c.svg);
        ASSERT_FALSE(metadata.has_value());
        EXPECT_TRUE(metadata.error().starts_with("Failed to parse SVG: ")) << metadata.error();
        // The prefix alone is not enough: some reason has to follow it.
        EXPECT_GT(metadata.error().size(), std::string_view("Failed to parse SVG: ").size());
    }
}

// A face whose clock element lies `groups` groups deep, or with `groups` blocks nested in one another.
std::string nested_face(std::size_t groups, bool blocks) {
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\">";
    const std::string_view open = blocks ? "<horavelle>" : "<g>";
    const std::string_view close = blocks ? "</horavelle>" : "</g>";
    for (std::size_t i = 0; i < groups; ++i) svg += open;
    // The block and its text add two levels below the innermost group. With nested blocks there is
    // no clock element at all, which is why those faces give an empty list.
    if (!blocks) svg += "<horavelle><text id=\"deep\" value=\"1\"/></horavelle>";
    for (std::size_t i = 0; i < groups; ++i) svg += close;
    return svg + "</svg>";
}

TEST(MetadataHostileFaces, NestingIsReadWithoutRecursionUpToTheLimitAndRefusedBeyondWithoutReadingOn) {
    namespace xml = horavelle_platform::xml;
    // The clock element, two levels below the innermost group, at the deepest place allowed.
    const auto deepest = parse(nested_face(xml::max_element_depth - 2, false));
    ASSERT_TRUE(deepest.has_value()) << deepest.error();
    ASSERT_EQ(deepest->elements.size(), 1u);
    EXPECT_EQ(deepest->elements[0].id, "deep");
    // Nested blocks: each is a block of its own and a refused child of its parent.
    const auto blocks = parse(nested_face(xml::max_element_depth, true));
    ASSERT_TRUE(blocks.has_value()) << blocks.error();
    EXPECT_TRUE(blocks->elements.empty());

    // The first two rows go one level too far: 255 groups plus two levels make 257, and so do 257
    // nested blocks. The last two rows are the same mistake at a million levels.
    const struct {
        std::size_t groups;
        bool blocks;
    } refused[] = {{xml::max_element_depth - 1, false}, {xml::max_element_depth + 1, true}, {1'000'000, false},
                   {1'000'000, true}};
    for (const auto& c : refused) {
        SCOPED_TRACE(fmt::format("{} {}", c.groups, c.blocks ? "blocks" : "groups"));
        // Only the first levels are read, however long the rest of the face is:
        // past its first megabyte the face cannot be read at all.
        const GuardedText svg(nested_face(c.groups, c.blocks), std::size_t{1} << 20);
        const auto metadata = parse(svg.text());
        ASSERT_FALSE(metadata.has_value());
        EXPECT_TRUE(metadata.error().starts_with(
            "Failed to parse SVG: the document nests elements more than 256 levels below the root at line 1, "))
            << metadata.error();
    }
}

// The formula has 100,000 brackets on each side. The refusal costs only the clock element, and the
// face around it stays valid.
TEST(MetadataHostileFaces, DeeplyNestedFormulaIsRefusedNotFollowed) {
    LogCapture capture;
    const std::string formula = std::string(100'000, '(') + "1" + std::string(100'000, ')');
    const auto metadata = parse(face(fmt::format("<text id=\"t\" value=\"{}\"/>", formula)));
    ASSERT_TRUE(metadata.has_value());
    EXPECT_TRUE(metadata->elements.empty());
    ASSERT_EQ(parser_warnings(capture).size(), 1u);
    // The warning quotes the formula, so only its start is compared, and the failure message is
    // cut to 80 characters to stay readable.
    EXPECT_TRUE(parser_warnings(capture)[0].starts_with("<text id=\"t\"> ignored: formula '(((("))
        << parser_warnings(capture)[0].substr(0, 80);
}

// Repeated ids and unknown attributes pass without a warning, and both rotates are kept in order.
// The processing instruction and the CDATA section are no elements, so the rotate spelled out
// inside the CDATA text must not appear.
TEST(MetadataHostileFaces, DuplicateIdsUnknownElementsAndAttributes) {
    LogCapture capture;
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:x=\"urn:other\">"
        "<g id=\"hand\"/><g id=\"hand\"/>"
        "<metadata><horavelle x:extra=\"1\" unknown=\"2\">"
        "<rotate id=\"hand\" value=\"1\" spin=\"fast\"/>"
        "<rotate id=\"hand\" value=\"2\"/>"
        "<x:widget id=\"w\"/>"
        "<?processing instruction?>"
        "<![CDATA[<rotate id=\"cdata\" value=\"1\"/>]]>"
        "</horavelle></metadata></svg>";
    const auto metadata = parse(svg);
    ASSERT_TRUE(metadata.has_value()) << metadata.error();
    ASSERT_EQ(metadata->elements.size(), 2u);
    EXPECT_EQ(metadata->elements[0].id, "hand");
    EXPECT_EQ(metadata->elements[1].id, "hand");
    // The tag is written `<x:widget>`, but the warning names it by its local name alone.
    EXPECT_EQ(parser_warnings(capture), std::vector<std::string>{"<widget id=\"w\"> ignored: unknown tag"});
}

// Ids outside ASCII must come through byte for byte, both in results and in warnings. The em
// space, U+2003, separates ids like a plain space, so the text names two groups and is refused.
TEST(MetadataHostileFaces, NonAsciiTextIsCarriedThrough) {
    LogCapture capture;
    const auto metadata =
        parse(face("<text id=\"zeiger\xe2\x80\x83zwei\" value=\"1\"/>"  // an em space separates two ids
                   "<show id=\"\xe6\x97\xb6\xe9\x92\x88\" value=\"true\"/>"
                   "<option name=\"f\xc3\xa4rbe\" value=\"gr\xc3\xbcn\"/>"));
    ASSERT_TRUE(metadata.has_value());
    EXPECT_TRUE(metadata->elements.empty());
    ASSERT_EQ(metadata->rules.size(), 1u);
    EXPECT_EQ(metadata->rules[0].ids, std::vector<std::string>{"\xe6\x97\xb6\xe9\x92\x88"});
    // The option's warning comes first although the option is the last child: options are read
    // before the clock elements, whose formulas may refer to them.
    EXPECT_EQ(
        parser_warnings(capture),
        (std::vector<std::string>{
            "Option f\xc3\xa4rbe ignored: its value \"gr\xc3\xbcn\" must be true, false, #rrggbb or a whole number",
            "<text id=\"zeiger\xe2\x80\x83zwei\"> ignored: it moves one group, id names several",
        }));
}

}  // namespace
