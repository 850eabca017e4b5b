// Marker resolution against real drawings, through the look-up that the
// renderer hands to parse_metadata.

#include <gtest/gtest.h>

#include "horavelle_core/svg/raster.hpp"
#include "parse_support.hpp"

namespace {

using namespace horavelle_test;
using parser::Point;
namespace raster = horavelle_core::svg::raster;

std::expected<std::vector<std::optional<Point>>, std::string> locate_in_drawing(std::string_view svg,
                                                                                std::span<const std::string> ids) {
    const auto tree = raster::parse_svg_tree(svg);
    if (!tree) return std::unexpected(tree.error());
    std::vector<std::optional<Point>> points;
    for (const std::string& id : ids) {
        const auto point = raster::marker_point(*tree, id);
        points.push_back(point ? std::optional(Point{point->x, point->y}) : std::nullopt);
    }
    return points;
}

TEST(MetadataMarkersInDrawing, CentresWithTransformsAndWithoutStrokes) {
    const auto metadata = parser::parse_metadata(read_fixture("metadata-markers.svg"), {}, locate_in_drawing);
    ASSERT_TRUE(metadata.has_value()) << metadata.error();
    const auto& e = metadata->elements;
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(std::get<parser::Rotate>(e[0].transform).center, (Point{110.0f, 70.0f}));
    EXPECT_EQ(std::get<parser::Rotate>(e[1].transform).center, (Point{200.0f, 100.0f}));
    EXPECT_EQ(std::get<parser::Rotate>(e[2].transform).center, (Point{100.0f, 50.0f}));
    EXPECT_EQ(std::get<parser::Sprite>(e[3].transform).glyphs->position, (Point{110.0f, 70.0f}));
}

TEST(MetadataMarkersInDrawing, EmptyGroupOrMissingElementIsNotFound) {
    for (const char* pivot : {"empty", "nowhere"}) {
        std::string svg = read_fixture("metadata-markers.svg");
        const std::string from = "pivot=\"pin-scaled\"";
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
        bool fails;
    } cases[] = {
        {"<rotate id=\"h\" value=\"1\" pivot=\"p\"/>", true},
        {"<sprite id=\"s\" value=\"1\" glyphs=\"g\" at=\"p\"/>", true},
        {"<rotate id=\"h\" value=\"1\" center-x=\"1\" center-y=\"2\"/><sprite id=\"s\" value=\"1\"/>", false},
    };
    for (const auto& c : cases) {
        const std::string page = fmt::format(
            "<html xmlns=\"http://www.w3.org/1999/xhtml\"><horavelle>{}</horavelle><p id=\"p\">x</p></html>", c.child);
        const auto metadata = parser::parse_metadata(page, {}, locate_in_drawing);
        EXPECT_EQ(metadata.has_value(), !c.fails) << c.child;
        if (!metadata) {
            EXPECT_TRUE(metadata.error().starts_with("Failed to parse SVG for markers: ")) << metadata.error();
        }
    }
}

}  // namespace
