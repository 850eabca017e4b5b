// Marker resolution against real drawings, through the look-up that the
// renderer hands to parse_metadata.

#include <gtest/gtest.h>

#include "horavelle_core/svg/raster.hpp"
#include "parse_support.hpp"
#include "support/hang_guard.hpp"

namespace {

using namespace horavelle_test;
using parser::Point;
namespace raster = horavelle_core::svg::raster;

// Matches the look-up type parse_metadata takes. The outer expected reports a failure of the whole
// drawing, while an empty optional inside the list reports a single id that was not found.
std::expected<std::vector<std::optional<Point>>, std::string> locate_in_drawing(std::string_view svg,
                                                                                std::span<const std::string> ids) {
    const auto tree = raster::parse_svg_tree(svg);
    // The parser's message goes back unchanged; parse_metadata puts its own prefix in front of it,
    // which DrawingRefusedOnlyMattersWithMarkers checks.
    if (!tree) return std::unexpected(tree.error());
    std::vector<std::optional<Point>> points;
    for (const std::string& id : ids) {
        const auto point = raster::marker_point(*tree, id);
        // A missing marker takes up a slot as nullopt instead of being skipped. The answer is
        // matched to the ids by position, so leaving one out would hand the next marker's point to
        // the wrong element.
        points.push_back(point ? std::optional(Point{point->x, point->y}) : std::nullopt);
    }
    return points;
}

TEST(MetadataMarkersInDrawing, CentresWithTransformsAndWithoutStrokes) {
    const auto metadata = parser::parse_metadata(read_fixture("metadata-markers.svg"), {}, locate_in_drawing);
    ASSERT_TRUE(metadata.has_value()) << metadata.error();
    const auto& e = metadata->elements;
    // Fatal, because the lines below index e[0] to e[3] directly.
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(std::get<parser::Rotate>(e[0].transform).center, (Point{110.0f, 70.0f}));
    EXPECT_EQ(std::get<parser::Rotate>(e[1].transform).center, (Point{200.0f, 100.0f}));
    EXPECT_EQ(std::get<parser::Rotate>(e[2].transform).center, (Point{100.0f, 50.0f}));
    // glyphs is an optional read without a check, so this also relies on the fourth element being
    // a sprite that names its glyphs.
    EXPECT_EQ(std::get<parser::Sprite>(e[3].transform).glyphs->position, (Point{110.0f, 70.0f}));
}

TEST(MetadataMarkersInDrawing, APivotWhoseFilterWouldTakeHoursIsFoundAtOnceWhereItIsWithoutIt) {
    // The face's construction resolves its markers in one call, as the renderer does.
    const auto locate = [](std::string_view svg, std::span<const std::string> ids)
        -> std::expected<std::vector<std::optional<Point>>, std::string> {
        // Hands over the SVG text and all ids together, where locate_in_drawing parses the tree
        // itself and asks for the markers one by one.
        auto found = raster::locate_markers(svg, ids);
        if (!found) return std::unexpected(found.error());
        std::vector<std::optional<Point>> points;
        for (const auto& p : *found) points.push_back(p ? std::optional(Point{p->x, p->y}) : std::nullopt);
        return points;
    };
    // Only the circle's extra attribute varies; the filter element stays in the drawing either
    // way. The text is a format string, so a literal brace added to it would have to be doubled.
    // The ~ in the raw string delimiter is needed because translate(10 20)" contains the )" that
    // would end a plain raw string.
    const auto face = [](std::string_view filter) {
        return fmt::format(
            R"~(<svg xmlns="http://www.w3.org/2000/svg" width="600" height="600">)~"
            R"~(<metadata><horavelle><rotate id="hand" value="$second * 6" pivot="axle"/></horavelle></metadata>)~"
            R"~(<filter id="grain" filterUnits="userSpaceOnUse" x="0" y="0" width="600" height="600">)~"
            R"~(<feTurbulence type="fractalNoise" baseFrequency="0.02" numOctaves="40000000"/></filter>)~"
            R"~(<g id="hand"><path d="M300 330 L300 60" stroke="#e33" stroke-width="3"/></g>)~"
            R"~(<g transform="translate(10 20)"><circle id="axle" cx="290" cy="280" r="6" {}/></g></svg>)~",
            filter);
    };
    const horavelle_test::HangGuard guard(60);  // the filter alone would run for hours
    // The baseline: the same drawing with the filter defined but not applied to the marker.
    const auto plain = parser::parse_metadata(face(""), {}, locate);
    const auto filtered = parser::parse_metadata(face(R"~(filter="url(#grain)")~"), {}, locate);
    ASSERT_TRUE(plain.has_value()) << plain.error();
    ASSERT_TRUE(filtered.has_value()) << filtered.error();
    // The circle's centre (290, 280) moved by translate(10 20) gives (300, 300), so the pivot
    // includes the transform of the group around it.
    EXPECT_EQ(std::get<parser::Rotate>(filtered->elements[0].transform).center, (Point{300.0f, 300.0f}));
    EXPECT_EQ(std::get<parser::Rotate>(filtered->elements[0].transform).center,
              std::get<parser::Rotate>(plain->elements[0].transform).center);
}

TEST(MetadataMarkersInDrawing, EmptyGroupOrMissingElementIsNotFound) {
    // Both ids must end in the same error: a group with nothing to measure is reported like an id
    // that does not exist.
    for (const char* pivot : {"empty", "nowhere"}) {
        std::string svg = read_fixture("metadata-markers.svg");
        const std::string from = "pivot=\"pin-scaled\"";
        // If the fixture no longer holds this text, find returns npos and replace throws
        // std::out_of_range, so the test cannot go on with an unchanged drawing.
        svg.replace(svg.find(from), from.size(), fmt::format("pivot=\"{}\"", pivot));
        const auto metadata = parser::parse_metadata(svg, {}, locate_in_drawing);
        ASSERT_FALSE(metadata.has_value());
        EXPECT_EQ(metadata.error(), fmt::format("Pivot marker '{}' of element 'scaled' not found", pivot));
    }
}

TEST(MetadataMarkersInDrawing, DrawingRefusedOnlyMattersWithMarkers) {
    // Well-formed XML that is no drawing: the face fails only when a marker must be found in it.
    const struct {
        const char* child;
        // True for the rows that name a marker through pivot or at. The last row gives its centre
        // in numbers and its sprite has no glyphs, so nothing has to be found.
        bool fails;
    } cases[] = {
        {"<rotate id=\"h\" value=\"1\" pivot=\"p\"/>", true},
        {"<sprite id=\"s\" value=\"1\" glyphs=\"g\" at=\"p\"/>", true},
        {"<rotate id=\"h\" value=\"1\" center-x=\"1\" center-y=\"2\"/><sprite id=\"s\" value=\"1\"/>", false},
    };
    for (const auto& c : cases) {
        // The page does hold an element with id p, so a failure comes from the page not being a
        // drawing and not from an absent id.
        const std::string page = fmt::format(
            "<html xmlns=\"http://www.w3.org/1999/xhtml\"><horavelle>{}</horavelle><p id=\"p\">x</p></html>", c.child);
        const auto metadata = parser::parse_metadata(page, {}, locate_in_drawing);
        EXPECT_EQ(metadata.has_value(), !c.fails) << c.child;
        if (!metadata) {
            // Only the prefix is compared, since the rest is the SVG parser's own wording.
            EXPECT_TRUE(metadata.error().starts_with("Failed to parse SVG for markers: ")) << metadata.error();
        }
    }
}

}  // namespace
