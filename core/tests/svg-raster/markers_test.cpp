/*
 * Checks where a marker is found in a drawing: at the middle of its geometry's box, in canvas
 * coordinates. The first two tests parse a small SVG and, once that has succeeded, ask the tree
 * for an element by id. The last one hands the text and a list of ids to a single call, which does
 * its own parsing and reports a parse failure as its error.
 */
#include "raster_support.hpp"

#include <gtest/gtest.h>

namespace raster = horavelle_core::svg::raster;
using namespace raster_test;

TEST(MarkerPoint, MiddleOfTheGeometryWithEveryTransform) {
    struct Case {
        const char* name;
        const char* attributes;
        const char* body;
        float x, y;
    };
    // Expected points are worked out by hand. The two rectangles of the group span 0 to 10 by 0 to
    // 8, with the middle at (5, 4). The viewBox doubles (10, 10) to (20, 20). The picture's own
    // middle (2, 1) goes through its matrix to 2 * 2 + 100 = 104 and 3 * 1 + 50 = 53.
    const Case cases[] = {
        {"translated parent", R"~(width="300" height="200")~",
         R"~(<g transform="translate(10 20)"><circle id="m" cx="100" cy="50" r="1"/></g>)~", 110, 70},
        {"scaled parent", R"~(width="300" height="200")~",
         R"~(<g transform="scale(2)"><circle id="m" cx="100" cy="50" r="1"/></g>)~", 200, 100},
        {"stroke left out", R"~(width="300" height="200")~",
         R"~(<g transform="translate(10 20)"><circle id="m" cx="100" cy="50" r="1" stroke="black" stroke-width="30"/></g>)~",
         110, 70},
        {"filter left out", R"~(width="300" height="200")~",
         R"~(<filter id="f" x="-5" width="20"><feGaussianBlur stdDeviation="9"/></filter>
            <rect id="m" x="10" y="10" width="4" height="2" filter="url(#f)"/>)~",
         12, 11},
        {"group of shapes", R"~(width="300" height="200")~",
         R"~(<g id="m"><rect x="0" y="0" width="2" height="2"/><rect x="8" y="6" width="2" height="2"/></g>)~", 5, 4},
        {"viewBox mapping", R"~(width="200" height="100" viewBox="0 0 100 50")~", R"~(<circle id="m" cx="10" cy="10" r="1"/>)~",
         20, 20},
        {"huge drawing", R"~(width="1e9" height="1e9")~", R"~(<circle id="m" cx="5e8" cy="2.5e8" r="1e6"/>)~", 5e8f, 2.5e8f},
        // A picture placed by its own transform, as drawing programs export
        // it, alone or in a group: librsvg's box of it leaves that transform out.
        {"picture placed by its own transform", R"~(width="300" height="200")~",
         R"~(<image id="m" width="4" height="2" transform="matrix(2 0 0 3 100 50)" href="data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg=="/>)~", 104, 53},
        {"group of such a picture", R"~(width="300" height="200")~",
         R"~(<g id="m"><image width="4" height="2" transform="translate(100 50)" href="data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg=="/></g>)~", 102, 51},
    };
    for (const Case& c : cases) {
        auto tree = raster::parse_svg_tree(svg(c.attributes, c.body));
        ASSERT_TRUE(tree) << c.name << ": " << tree.error();
        const auto point = raster::marker_point(*tree, "m");
        ASSERT_TRUE(point) << c.name;
        // The tolerance grows with the coordinate, as a float's precision does: 500 units at 5e8,
        // about 0.0001 at 110. An expected 0 would have to be met exactly.
        EXPECT_NEAR(point->x, c.x, std::abs(c.x) * 1e-6) << c.name;
        EXPECT_NEAR(point->y, c.y, std::abs(c.y) * 1e-6) << c.name;
    }
}

TEST(MarkerPoint, NodesWithoutABoxAreNotFound) {
    auto tree = raster::parse_svg_tree(svg(R"~(width="100" height="100")~", R"~(
        <metadata><circle id="in-metadata" cx="5" cy="5" r="1"/></metadata>
        <g id="empty"/>
        <path id="no-path" d=""/>
        <circle id="twice" cx="10" cy="10" r="1"/><circle id="twice" cx="50" cy="50" r="1"/>)~"));
    ASSERT_TRUE(tree) << tree.error();
    // An unknown id, a group without children, a path without data and a circle inside metadata
    // all give no point, though the last has a geometry of its own.
    for (const char* id : {"missing", "empty", "no-path", "in-metadata"}) EXPECT_FALSE(raster::marker_point(*tree, id)) << id;
    const auto twice = raster::marker_point(*tree, "twice");  // the first in document order
    ASSERT_TRUE(twice);
    EXPECT_FLOAT_EQ(twice->x, 10);
}

TEST(LocateMarkers, OnePointPerIdInOrderOrTheParserError) {
    const std::string text = svg(R"~(width="100" height="100")~",
                                 R"~(<circle id="a" cx="10" cy="20" r="2"/><circle id="b" cx="30" cy="40" r="2"/>)~");
    // Out of document order, with an unknown id and a repeated one, so that sorting, dropping or
    // merging entries would show.
    const std::vector<std::string> ids{"b", "missing", "a", "b"};
    auto points = raster::locate_markers(text, ids);
    ASSERT_TRUE(points) << points.error();
    ASSERT_EQ(points->size(), 4u);
    EXPECT_FLOAT_EQ((*points)[0]->x, 30);
    // An id that is not found keeps its place as an empty entry, so each result can be matched to
    // its id by index.
    EXPECT_FALSE((*points)[1]);
    EXPECT_FLOAT_EQ((*points)[2]->y, 20);
    EXPECT_FLOAT_EQ((*points)[3]->y, 40);  // the same marker twice gives the same point

    // Text that cannot be parsed fails the whole call with a message, unlike an unknown id, which
    // only empties its own entry.
    auto refused = raster::locate_markers("<svg", ids);
    ASSERT_FALSE(refused);
    EXPECT_FALSE(refused.error().empty());
}
