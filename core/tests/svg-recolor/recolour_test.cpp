/*
 * Checks that recolouring changes the hex colour values of the chosen elements, and of the
 * gradients they use, and leaves the rest of the SVG text as it was. Requests are built with fill
 * and tint, passed through recoloured, and the result is compared as a whole string, so a stray
 * change anywhere fails. Warnings are part of the contract too: a LogCapture that lives during the
 * call collects them for comparison. The last tests cover the building blocks directly: the value
 * ranges, the hex test and the prepared targets.
 */
#include "horavelle_core/svg/recolor.hpp"

#include "support/log_capture.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using horavelle_core::settings::Rgb;
using namespace horavelle_core::svg::recolor;
namespace xml = horavelle_platform::xml;

// The result is dereferenced unchecked, so the text has to be a colour that parse_color accepts.
Rgb hex(const char* text) { return *horavelle_core::settings::parse_color(text); }

// A fill sets one colour whatever the value was before.
RecolourRequest fill(std::vector<std::string> ids, const char* colour) {
    return {std::move(ids), ColourChange::set(hex(colour))};
}
// A tint moves each colour by the way from one reference to the other, so the result depends on
// the colour found in the drawing.
RecolourRequest tint(std::vector<std::string> ids, const char* from, const char* to) {
    return {std::move(ids), ColourChange::shift(hex(from), hex(to))};
}

// A failure is recorded with its error and the test goes on with an empty string, so the
// comparison in the caller fails as well instead of reading a missing value.
std::string recoloured(std::string_view svg, const std::vector<RecolourRequest>& requests) {
    auto out = recolour_svg(svg, requests);
    EXPECT_TRUE(out.has_value()) << out.error();
    return out.value_or("");
}

std::string read_fixture(const char* name) {
    // Binary mode keeps the line ends as they are in the file. A file that cannot be opened gives
    // an empty string, which the searches in the caller then trip over.
    std::ifstream in(std::string(HORAVELLE_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

TEST(RecolourSvg, NothingToDoGivesTheTextBackWithoutParsing) {
    // The closing tag lacks its '>', so a parse must fail. Getting this text back unchanged
    // therefore shows that no parse took place, both for no requests and for a tint between equal
    // colours.
    const std::string broken = "<svg><g id='a' fill='#fff'></svg";
    EXPECT_EQ(recoloured(broken, {}), broken);
    EXPECT_EQ(recoloured(broken, {tint({"a"}, "#123456", "#123456")}), broken);
    const auto refused = recolour_svg(broken, {{fill({"a"}, "#000000")}});
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(refused.error().starts_with("Failed to parse SVG: ")) << refused.error();
}

TEST(RecolourSvg, WhichValuesAFillChanges) {
    struct Case {
        const char* element;
        // A null pointer means that the element has to come back as it was written.
        const char* expected;
    };
    // Only '#' with three or six hex digits counts as a colour here. Names, rgb(), four or eight
    // digits and broken hex stay, and so do properties other than fill and stroke. The blanks
    // around a value are kept, and each of two fill declarations in one style is changed.
    const Case cases[] = {
        {"<rect fill='#F80'/>", "<rect fill='#123456'/>"},
        {"<rect fill=\" #abcdef \"/>", "<rect fill=\" #123456 \"/>"},
        {"<rect style='fill: #ABC ; stroke:#00ff00'/>", "<rect style='fill: #123456 ; stroke:#123456'/>"},
        {"<rect style='stroke-width:2;fill:#000;fill:#fff;bogus;'/>", "<rect style='stroke-width:2;fill:#123456;fill:#123456;bogus;'/>"},
        {"<rect fill='red' stroke='none'/>", nullptr},
        {"<rect fill='rgb(255,0,0)' stroke='currentColor'/>", nullptr},
        {"<rect fill='#ff000080' stroke='#ggg'/>", nullptr},
        {"<rect fill='#ff00' stroke='#'/>", nullptr},
        {"<rect p:fill='#fff' xmlns:p='urn:p'/>", nullptr},  // a prefixed fill is another attribute
        {"<rect stop-color='#fff' color='#fff'/>", nullptr},
    };
    for (const auto& c : cases) {
        // The id is on the root and not on the tested element, so the change also has to reach
        // descendants.
        const std::string svg = std::string("<svg id='a'>\n  ") + c.element + "\n</svg>";
        const std::string expected = std::string("<svg id='a'>\n  ") + (c.expected ? c.expected : c.element) + "\n</svg>";
        EXPECT_EQ(recoloured(svg, {fill({"a"}, "#123456")}), expected);
    }
}

TEST(RecolourSvg, TintsShiftColoursInOklch) {
    struct Case {
        const char* from;
        const char* to;
        const char* colour;
        const char* expected;
    };
    // Equal references map exactly, as red to blue does in the first row. The white row fits a
    // lightness scaled by the ratio of the references, about 0.52 / 0.63 = 0.83, which is that of
    // #c6c6c6, and white stays a grey as it has no chroma to turn.
    const Case cases[] = {
        {"#ff0000", "#0000ff", "#ff0000", "#0000ff"},
        {"#ff0000", "#0000ff", "#800000", "#000080"},
        {"#ff0000", "#0000ff", "#ff8800", "#7545e0"},
        {"#ff0000", "#0000ff", "#f00", "#0000ff"},
        {"#ff0000", "#ffaaaa", "#ff0000", "#be6f70"},  // never lighter than the colour was
        {"#808080", "#ff0000", "#336699", "#bc0000"},  // a grey reference hands out its hue and chroma
        {"#ff0000", "#008000", "#ffffff", "#c6c6c6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to + " on " + c.colour);
        const std::string svg = std::string("<svg><path id='p' fill='") + c.colour + "'/></svg>";
        const std::string expected = std::string("<svg><path id='p' fill='") + c.expected + "'/></svg>";
        EXPECT_EQ(recoloured(svg, {tint({"p"}, c.from, c.to)}), expected);
    }
}

TEST(RecolourSvg, TheFirstRequestToReachAValueDecidesIt) {
    // The inner rectangle lies within the outer group, so both requests can reach its values.
    const std::string svg = "<svg><g id='outer' fill='#111111'><rect id='inner' fill='#222222' stroke='#333'/></g></svg>";
    // inner is reached first by the second request's ids, but request order decides.
    EXPECT_EQ(recoloured(svg, {fill({"inner"}, "#aaaaaa"), fill({"outer"}, "#bbbbbb")}),
              "<svg><g id='outer' fill='#bbbbbb'><rect id='inner' fill='#aaaaaa' stroke='#aaaaaa'/></g></svg>");
    // Changes never compose: the tint reads the colour as written, not the fill's result.
    EXPECT_EQ(recoloured(svg, {tint({"outer"}, "#ff0000", "#0000ff"), fill({"inner"}, "#aaaaaa")}),
              recoloured(svg, {tint({"outer"}, "#ff0000", "#0000ff")}));
}

TEST(RecolourSvg, GradientsAreFollowedThroughHrefChains) {
    const std::string svg = read_fixture("recolor-gradients.svg");
    horavelle_test::LogCapture cap;

    const std::string out = recoloured(svg, {fill({"uses-g"}, "#010203")});
    std::string expected = svg;
    // The second value has three digits and a blank before its colon, so the replacement is longer
    // than what it replaces and the text shifts. Each value is searched for afresh for that
    // reason.
    for (const char* old : {"stop-color=\"#ff0000", "stop-color :#00F"}) {
        const auto at = expected.find(old);
        // The position is used as an offset below, so a fixture without this text has to stop the
        // test here.
        ASSERT_NE(at, std::string::npos);
        const std::string_view written(old);
        const auto value = written.find('#');
        // Replaces only from the '#' to the end of the pattern, which leaves the property name and
        // its spacing alone.
        expected.replace(at + value, written.size() - value, "#010203");
    }
    EXPECT_EQ(out, expected);
    EXPECT_TRUE(cap.texts().empty());

    // xlink:href under another prefix, a quoted url(), and a loop that ends without a word.
    EXPECT_EQ(recoloured(svg, {fill({"uses-x"}, "#010203")}), expected);
    EXPECT_TRUE(cap.texts().empty());

    // Missing gradients and dead ends are reported each time a target reaches them.
    EXPECT_EQ(recoloured(svg, {fill({"uses-missing", "uses-file", "uses-missing"}, "#010203")}), svg);
    // The four messages come from the two mentions of uses-missing, two each, while uses-file adds
    // none. The order follows the ids as requested. The capture was still empty before this call,
    // so the list is complete.
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{
                               "Gradient missing not found or has no stops",
                               "Gradient dangling not found or has no stops",
                               "Gradient missing not found or has no stops",
                               "Gradient dangling not found or has no stops",
                           }));
    for (const auto& m : cap.messages()) {
        EXPECT_EQ(m.target, "horavelle_core::svg::recolor");
        EXPECT_EQ(m.level, horavelle_platform::log::Level::Warn);
    }
}

TEST(RecolourSvg, UnknownIdsAreReportedAndCostOnlyTheirOwnColours) {
    horavelle_test::LogCapture cap;
    const std::string svg = "<svg><g id='a' fill='#000'/><g id='plain'><rect/></g></svg>";
    // The id 'plain' exists but has no colour below it, which is not worth a message. The unknown
    // id comes first in the list, so this also shows that the ids after it are still handled.
    EXPECT_EQ(recoloured(svg, {fill({"nope", "a", "plain"}, "#ffffff")}),
              "<svg><g id='a' fill='#ffffff'/><g id='plain'><rect/></g></svg>");
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"Recolor target nope not found in the drawing"});
}

TEST(RecolourSvg, TheMetadataBlockDoesNotHideTheDrawingsIds) {
    // The block's rules carry the ids of the groups they recolour; when the
    // block comes first, the drawing's group must still be the one found.
    struct Case {
        const char* name;
        std::string svg;
        std::string expected;
        // An empty list demands silence, so a case also fails if the right group is recoloured but
        // a warning is logged.
        std::vector<std::string> log;
    };
    // The value attribute holds a colour as well and must stay as it is in every case.
    const std::string block = "<metadata><horavelle><fill id='dial' value='#123456'/></horavelle></metadata>";
    const Case cases[] = {
        {"block in metadata first", block + "<g id='dial' fill='#fff'/>", block + "<g id='dial' fill='#123456'/>", {}},
        {"block outside metadata, with a fill of its own",
         "<horavelle><fill id='dial' value='#123456' fill='#000'/></horavelle><g id='dial' fill='#fff'/>",
         "<horavelle><fill id='dial' value='#123456' fill='#000'/></horavelle><g id='dial' fill='#123456'/>", {}},
        {"gradient id reused in the block",
         "<metadata><horavelle><show id='g' value='true'/></horavelle></metadata>"
         "<rect id='dial' fill='url(#g)'/><linearGradient id='g'><stop stop-color='#fff'/></linearGradient>",
         "<metadata><horavelle><show id='g' value='true'/></horavelle></metadata>"
         "<rect id='dial' fill='url(#g)'/><linearGradient id='g'><stop stop-color='#123456'/></linearGradient>",
         {}},
        {"id only in the block", block + "<g id='other' fill='#fff'/>", block + "<g id='other' fill='#fff'/>",
         {"Recolor target dial not found in the drawing"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The capture is made anew for each case, so messages of an earlier one cannot appear in
        // its list.
        horavelle_test::LogCapture cap;
        EXPECT_EQ(recoloured("<svg>" + c.svg + "</svg>", {fill({"dial"}, "#123456")}), "<svg>" + c.expected + "</svg>");
        EXPECT_EQ(cap.texts(), c.log);
    }
}

TEST(RecolourSvg, EverythingButTheColourValuesStaysByteForByte) {
    // The red also stands in a comment, a CDATA section, an entity and plain text, where it must
    // survive, along with the CRLF line ends and odd spacing. The stroke stays too, because it is
    // written as an entity reference and not as a hex value.
    const std::string svg =
        "<?xml version='1.0'?>\r\n<!DOCTYPE svg [ <!ENTITY red \"#ff0000\"> ]>\r\n"
        "<svg  xmlns = 'http://www.w3.org/2000/svg'><!-- fill='#ff0000' -->\r\n"
        "\t<g id = \"a\"   fill=\"#ff0000\"  stroke=\"&red;\" ><![CDATA[ fill='#ff0000' ]]>"
        "<text fill='#FF0000'>fill=\"#ff0000\" &amp;</text></g>\r\n</svg>\r\n";
    const std::string out = recoloured(svg, {fill({"a"}, "#00ff00")});
    std::string expected = svg;
    // The two blanks at the end of the pattern belong to the group's attribute only; the plain
    // text has one. Adding 6 skips fill=" and 7 is the length of #ff0000.
    expected.replace(expected.find("fill=\"#ff0000\"  ") + 6, 7, "#00ff00");
    expected.replace(expected.find("'#FF0000'") + 1, 7, "#00ff00");
    EXPECT_EQ(out, expected);
}

TEST(ColourValueRanges, GivesTrimmedRangesInSourceOrder) {
    // The style ends in a bare 'fill' without a colon, which yields no range, whereas 'stroke:'
    // yields an empty one. The prefixed s:fill is a different attribute and is left out.
    const std::string svg = "<a stroke=' #1 ' style=' fill : x y ;stroke:;fill' fill='z' s:fill='q' xmlns:s='urn:s'/>";
    const auto doc = xml::parse(svg).value();
    constexpr std::string_view names[] = {"fill", "stroke"};
    std::vector<std::string> values;
    // The ranges are offsets into the source, so they are read from the same string that was
    // parsed.
    for (const auto range : colour_value_ranges(svg, doc.root(), names)) values.emplace_back(range.in(svg));
    EXPECT_EQ(values, (std::vector<std::string>{"#1", "x y", "", "z"}));
}

TEST(ColourValueRanges, HexTestAcceptsThreeOrSixDigitsOnly) {
    const std::string text = "#abc #AbCdEf #abcd #ab #g00 abc# #";
    struct Case {
        std::size_t start, end;
        bool hex;
    };
    // The ranges are half-open offsets into the text above: {0, 4} is "#abc" and {5, 12} is
    // "#AbCdEf". The last one is empty and must be refused as well.
    const Case cases[] = {{0, 4, true}, {5, 12, true}, {13, 18, false}, {19, 22, false},
                          {23, 27, false}, {28, 32, false}, {33, 34, false}, {0, 0, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(is_hex_color_range(text, {c.start, c.end}), c.hex) << text.substr(c.start, c.end - c.start);
    }
}

TEST(PrepareRecolourTargets, DropsShiftsBetweenEqualColours) {
    // Only the first request goes. The fill has the same colour as that tint but no reference to
    // be equal to, so it still has work to do.
    const std::vector<RecolourRequest> requests = {tint({"a"}, "#102030", "#102030"), fill({"b"}, "#102030"),
                                                   tint({"c", "d"}, "#ff0000", "#0000ff")};
    const auto targets = prepare_recolour_targets(requests);
    ASSERT_EQ(targets.size(), 2u);
    // The requests that remain keep their order, which matters because the first one to reach a
    // value decides it.
    EXPECT_EQ(targets[0].ids[0], "b");
    EXPECT_EQ(std::get<Rgb>(targets[0].change), hex("#102030"));
    ASSERT_EQ(targets[1].ids.size(), 2u);
    const auto& shift = std::get<RecolourTarget::Shift>(targets[1].change);
    // Both references of a shift are held in Oklch already; the lightness here is that of pure
    // red.
    EXPECT_NEAR(shift.reference.lightness, 0.6279553606, 1e-10);
    EXPECT_NEAR(shift.new_colour.lightness, srgb_to_oklch(hex("#0000ff")).lightness, 1e-15);
}

}  // namespace
