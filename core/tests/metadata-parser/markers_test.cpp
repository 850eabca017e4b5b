// Marker resolution: which elements need a marker, the points they get and
// the errors that fail the face, with a fake look-up in place of the drawing parser.

#include <gtest/gtest.h>

#include <map>

#include "parse_support.hpp"

namespace {

using namespace horavelle_test;
using parser::Point;

// Answers from a fixed table and records what it was asked.
struct FakeLocator {
    // An id that is not in this table is answered as not found.
    std::map<std::string, Point> points;
    // When set, the whole call fails with this text and the table is not consulted.
    std::optional<std::string> error;
    int calls = 0;
    // An owned copy, because the view passed to the look-up need not stay valid after the call
    // returns.
    std::string svg_seen;
    std::vector<std::string> ids_seen;

    // The returned look-up captures this, so the FakeLocator must stay alive and in place for as
    // long as the look-up may be called. The tests keep it as a local declared before the parse
    // and read its records afterwards.
    parser::MarkerLocator locator() {
        return
            [this](std::string_view svg,
                   std::span<const std::string> ids) -> std::expected<std::vector<std::optional<Point>>, std::string> {
                // The call is recorded before the error is considered, so a refused look-up is
                // counted too.
                ++calls;
                svg_seen = std::string(svg);
                ids_seen.assign(ids.begin(), ids.end());
                if (error) return std::unexpected(*error);
                std::vector<std::optional<Point>> out;
                for (const auto& id : ids) {
                    const auto found = points.find(id);
                    // One entry goes out per id asked, in the same order, with nullopt for an
                    // unknown one. The parser relies on this pairing by position.
                    out.push_back(found == points.end() ? std::nullopt : std::optional(found->second));
                }
                return out;
            };
    }
};

TEST(MetadataMarkers, NotLookedUpWithoutMarkers) {
    FakeLocator fake;
    const auto metadata = parser::parse_metadata(
        face("<rotate id=\"h\" value=\"1\" center-x=\"1\" center-y=\"2\"/><sprite id=\"s\" value=\"1\"/>"
             "<digital-clock><hour1 id=\"d\"/></digital-clock>"),
        {}, fake.locator());
    ASSERT_TRUE(metadata.has_value());
    // A rotate with a numeric centre, a sprite without glyphs and a clock digit without at need no
    // marker, so the drawing is not searched at all.
    EXPECT_EQ(fake.calls, 0);
}

TEST(MetadataMarkers, PointsFilledIn) {
    FakeLocator fake;
    // The two points differ in both coordinates, so an answer given to the wrong element would
    // show up in the checks below.
    fake.points = {{"pin", Point{110.0f, 70.0f}}, {"slot", Point{12.5f, 7.0f}}};
    const std::string svg = face(
        "<rotate id=\"hand\" value=\"$hour * 30\" pivot=\"pin\"/>"
        "<sprite id=\"s1\" value=\"1\" glyphs=\"digit\" at=\"slot\"/>"
        "<text id=\"t\" value=\"1\"/>"
        "<digital-clock><second2 id=\"s2\" glyphs=\"digit\" at=\"slot\"/></digital-clock>"
        "<rotate id=\"other\" value=\"1\" pivot=\"pin\"/>");
    const auto metadata = parser::parse_metadata(svg, {}, fake.locator());
    ASSERT_TRUE(metadata.has_value()) << metadata.error();
    // All markers of the face are gathered into a single call, so a real look-up has to parse the
    // drawing only once.
    EXPECT_EQ(fake.calls, 1);
    // The look-up receives the full text of the face, not just its metadata block.
    EXPECT_EQ(fake.svg_seen, svg);
    // Ids come in document order and repeats are kept: four elements name a marker, so four ids
    // are asked for although only two are distinct. The text element adds none.
    EXPECT_EQ(fake.ids_seen, (std::vector<std::string>{"pin", "slot", "slot", "pin"}));

    const auto& e = metadata->elements;
    // The digit inside digital-clock counts as an element of its own, in its place in the
    // document. That puts second2 at index 3 and the last rotate at index 4.
    ASSERT_EQ(e.size(), 5u);
    const auto& hand = std::get<parser::Rotate>(e[0].transform);
    EXPECT_EQ(hand.center, (Point{110.0f, 70.0f}));
    EXPECT_EQ(hand.pivot, "pin");  // kept, so the background can leave the marker out
    EXPECT_EQ(std::get<parser::Sprite>(e[1].transform).glyphs->position, (Point{12.5f, 7.0f}));
    EXPECT_EQ(std::get<parser::Sprite>(e[3].transform).glyphs->position, (Point{12.5f, 7.0f}));
    EXPECT_EQ(std::get<parser::Rotate>(e[4].transform).center, (Point{110.0f, 70.0f}));
}

TEST(MetadataMarkers, Failures) {
    const struct {
        const char* name;
        const char* children;
        // With nullopt here the look-up answers from the table, which knows only pin.
        std::optional<std::string> locator_error;
        std::string error;
    } cases[] = {
        {"pivot and centre, marker present",
         "<rotate id=\"hand\" value=\"1\" pivot=\"pin\" center-x=\"1\" center-y=\"2\"/>", std::nullopt,
         "Element 'hand' has both pivot and center-x/center-y, use one of them"},
        {"pivot missing", "<rotate id=\"hand\" value=\"1\" pivot=\"nowhere\"/>", std::nullopt,
         "Pivot marker 'nowhere' of element 'hand' not found"},
        {"glyph marker missing", "<sprite id=\"s\" value=\"1\" glyphs=\"g\" at=\"nowhere\"/>", std::nullopt,
         "Marker 'nowhere' of element 's' not found"},
        {"first bad element wins",
         "<sprite id=\"ok\" value=\"1\" glyphs=\"g\" at=\"pin\"/>"
         "<sprite id=\"s\" value=\"1\" glyphs=\"g\" at=\"nowhere\"/>"
         "<rotate id=\"hand\" value=\"1\" pivot=\"pin\" center-x=\"1\" center-y=\"2\"/>",
         std::nullopt, "Marker 'nowhere' of element 's' not found"},
        {"drawing refused", "<rotate id=\"hand\" value=\"1\" pivot=\"pin\" center-x=\"1\" center-y=\"2\"/>",
         "bad drawing", "Failed to parse SVG for markers: bad drawing"},
    };
    // The rows fix the order of the checks. The look-up runs first, so a refused drawing hides the
    // clash between pivot and center-x/center-y on the same element. After that the elements are
    // checked in document order and the first bad one gives the error, whatever kind of fault a
    // later one has.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLocator fake;
        // Makes pin resolvable, so the rows that name it fail for another reason than a missing
        // marker.
        fake.points = {{"pin", Point{1.0f, 1.0f}}};
        fake.error = c.locator_error;
        const auto metadata = parser::parse_metadata(face(c.children), {}, fake.locator());
        ASSERT_FALSE(metadata.has_value());
        EXPECT_EQ(metadata.error(), c.error);
    }
}

TEST(MetadataMarkers, MissingLookUpIsAnErrorNotACrash) {
    // The pivot makes a look-up necessary; without it the empty locator would go unnoticed, as in
    // NotLookedUpWithoutMarkers.
    const auto metadata =
        parser::parse_metadata(face("<rotate id=\"hand\" value=\"1\" pivot=\"pin\"/>"), {}, parser::MarkerLocator{});
    ASSERT_FALSE(metadata.has_value());
    EXPECT_TRUE(metadata.error().starts_with("Failed to parse SVG for markers: ")) << metadata.error();
}

TEST(MetadataMarkers, ShortAnswerIsAnError) {
    // Succeeds but returns no entry for the one id asked. Since answers are paired with ids by
    // position, the parser has to compare the lengths before it reads any of them.
    const parser::MarkerLocator short_answer =
        [](std::string_view,
           std::span<const std::string>) -> std::expected<std::vector<std::optional<Point>>, std::string> {
        return std::vector<std::optional<Point>>{};
    };
    const auto metadata =
        parser::parse_metadata(face("<rotate id=\"hand\" value=\"1\" pivot=\"pin\"/>"), {}, short_answer);
    ASSERT_FALSE(metadata.has_value());
    // A wrong length is reported under the same prefix as a drawing that fails to parse.
    EXPECT_TRUE(metadata.error().starts_with("Failed to parse SVG for markers: ")) << metadata.error();
}

}  // namespace
