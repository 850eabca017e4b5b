// Whole pixels of a group's grid, the region a copy draws them on, and the
// choice of how a crop is drawn.

#include "svg/raster/crop_way.hpp"
#include "svg/raster/painter.hpp"
#include "svg/raster/pixel_grid.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace detail = horavelle_core::svg::raster::detail;

namespace horavelle_core::svg::raster::detail {

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in PixelBox's own
// namespace. The closing ")" marks right and bottom as exclusive.
void PrintTo(const PixelBox& b, std::ostream* out) {
    *out << "[" << b.left << ", " << b.top << ", " << b.right << ", " << b.bottom << ")";
}

}  // namespace horavelle_core::svg::raster::detail

TEST(PixelGrid, CoveringTakesEveryPixelTheBoxTouches) {
    struct Case {
        const char* name;
        detail::Box box;
        detail::Grid grid;
        double margin;
        detail::PixelBox expected;
    };
    // A Box is x, y, width and height, a PixelBox its four edges. Edges are scaled, the origin is
    // taken off, then left and top round down, right and bottom up. With {2, 0.5, 1} the x edges 1
    // and 3 become 1.5 and 5.5, so pixels 1 to 6. Rounding down also holds below zero: -3.5 gives
    // -4, where cutting off the fraction would lose a touched pixel.
    const Case cases[] = {
        {"whole pixels stay as they are", {2, 3, 4, 5}, {1}, 0, {2, 3, 6, 8}},
        {"a part of a pixel takes it whole", {2.25, 3.5, 4, 5}, {1}, 0, {2, 3, 7, 9}},
        {"the scale comes first", {1, 1, 2, 2}, {2.5}, 0, {2, 2, 8, 8}},
        {"the grid's origin moves the pixels", {1, 1, 2, 2}, {2, 0.5, 1}, 0, {1, 1, 6, 5}},
        {"a margin on every side", {2, 3, 4, 5}, {1}, 2, {0, 1, 8, 10}},
        {"left of and above the origin", {-3.5, -1, 1, 1}, {1}, 0, {-4, -1, -2, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(detail::covering(c.box, c.grid, c.margin), c.expected) << c.name;
}

TEST(PixelGrid, BoxesComeBackToDrawingUnitsOnTheirGrid) {
    const detail::Grid grid{2, 1, -3};  // pixel (0, 0) covers [0.5, 1) x [-1.5, -1)
    const detail::PixelBox box{4, 6, 10, 7};
    // The way back adds the origin before dividing by the scale: (4 + 1) / 2 = 2.5 and (6 - 3) / 2
    // = 1.5. Lengths need the scale only: (10 - 4) / 2 = 3.
    const detail::Box units = box.in_units(grid);
    EXPECT_DOUBLE_EQ(units.x, 2.5);
    EXPECT_DOUBLE_EQ(units.y, 1.5);
    EXPECT_DOUBLE_EQ(units.width, 3);
    EXPECT_DOUBLE_EQ(units.height, 0.5);
    // 2.5 and 1.5 are exact in binary, so plain equality is enough here even in single precision.
    EXPECT_EQ(box.corner(grid).x, 2.5f);
    EXPECT_EQ(box.corner(grid).y, 1.5f);
    // Covering a box's own units gives the box back.
    EXPECT_EQ(detail::covering(units, grid, 0), box);
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    EXPECT_TRUE((detail::Grid{2, 4, -6}.origin_on_corner()));
    EXPECT_FALSE((detail::Grid{2, 4.5, -6}.origin_on_corner()));
}

TEST(PixelGrid, GrowingUnitingAndParts) {
    const detail::PixelBox box{10, 20, 30, 40};
    EXPECT_EQ(box.grown(2), (detail::PixelBox{8, 18, 32, 42}));
    // Each edge is the outer one of the two boxes: the top comes from 5, the right from 50, the
    // left and bottom stay.
    EXPECT_EQ(box.united({25, 5, 50, 30}), (detail::PixelBox{10, 5, 50, 40}));
    // A box holds itself; one pixel past a single edge, as in the last two checks, is enough to
    // fail.
    EXPECT_TRUE(box.holds({10, 20, 30, 40}));
    EXPECT_TRUE(box.holds({12, 22, 28, 38}));
    EXPECT_FALSE(box.holds({9, 22, 28, 38}));
    EXPECT_FALSE(box.holds({12, 22, 28, 41}));
    // A part of a picture and the picture's pixels that it covers, both ways.
    const detail::PixelBox part{15, 25, 20, 40};
    // The extent counts from the picture's own top left corner: 15 - 10 = 5 across and 40 - 20 =
    // 20 down. The part lies inside the picture, so no offset is negative.
    const detail::PixelExtent extent = detail::within(box, part);
    EXPECT_EQ(extent.left, 5u);
    EXPECT_EQ(extent.top, 5u);
    EXPECT_EQ(extent.right, 10u);
    EXPECT_EQ(extent.bottom, 20u);
    EXPECT_EQ(detail::part_of(box, extent), part);
}

TEST(PixelGrid, OnlyPicturesThatCanBeMadeAreDrawable) {
    struct Case {
        const char* name;
        detail::PixelBox box;
        bool drawable;
    };
    // Both limits are inclusive: 32767 on a side, and 8192 x 8192 = 67108864 pixels in all. The
    // far box is still exactly one pixel wide, so its place alone rules it out. Comparisons with
    // NaN are false, so a check that only looks for sides that are too long would let it pass.
    const Case cases[] = {
        {"one pixel", {0, 0, 1, 1}, true},
        {"no pixel", {5, 5, 5, 6}, false},
        {"cairo's longest side", {0, 0, 32767, 1}, true},
        {"past cairo's longest side", {0, 0, 32768, 1}, false},
        {"as many pixels as a group may ask for", {0, 0, 8192, 8192}, true},
        {"more pixels than a group may ask for", {0, 0, 8192, 8193}, false},
        {"far away, where doubles count whole pixels no more", {0x1p41, 0, 0x1p41 + 1, 1}, false},
        {"not a number", {std::nan(""), 0, 1, 1}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(detail::drawable(c.box), c.drawable) << c.name;
}

TEST(PainterRegion, ItsRoomFollowsThePicture) {
    using detail::PixelBox;
    struct Case {
        const char* name;
        PixelBox box, region;
    };
    // The thin picture gets 16000 / 8 = 2000 down but 10 / 8, rounded up to 2, across. Near a
    // limit the room shrinks: 4000 more at each end of 32000 would pass 32767, so 382 is used and
    // the height is 32764. The 8000 square grows to 8124, still under 8192.
    const Case cases[] = {
        // An eighth of the longer side all round.
        {"square", {0, 0, 80, 80}, {-10, -10, 90, 90}},
        {"twice as wide", {100, 50, 260, 130}, {80, 30, 280, 150}},
        // Room across in proportion to the length would make the region
        // many times the picture: each side in proportion to its own extent.
        {"long and thin", {0, 0, 10, 16000}, {-2, -2000, 12, 18000}},
        // The region is a viewport that librsvg can fill.
        {"near the longest side", {0, 0, 10, 32000}, {-2, -382, 12, 32382}},
        {"near the most pixels", {0, 0, 8000, 8000}, {-62, -62, 8062, 8062}},
    };
    for (const Case& c : cases) EXPECT_EQ(detail::region_around(c.box), c.region) << c.name;
}

TEST(CropWay, FollowsItsTable) {
    using Way = detail::CropWay;
    // Inside the canvas, a crop that does not isolate goes on its box whatever the rest says.
    // Outside it, dependence on the viewport decides first and leads to the painter.
    struct Row {
        bool inside, isolates, canvas_serves, depends, picture_inside;
        Way way;
    };
    // The table of crop_way.hpp, row by row, each "-" tried both ways.
    const Row rows[] = {
        {true, false, false, false, false, Way::OnItsBox},  {true, false, true, true, true, Way::OnItsBox},
        {true, true, true, false, true, Way::OnItsBox},     {true, true, true, true, false, Way::OnItsBoxSeenByPainter},
        {true, true, false, false, true, Way::ByPainter},   {true, true, false, true, false, Way::ByPainter},
        {false, false, false, false, false, Way::OnItsBox}, {false, false, true, false, true, Way::OnItsBox},
        {false, true, true, false, true, Way::OnItsBoxSeenByPainter},
        {false, true, false, false, false, Way::OnItsBoxSeenByPainter},
        {false, false, true, true, true, Way::ByPainter},   {false, true, false, true, false, Way::ByPainter},
    };
    for (const Row& r : rows) {
        // The fields are named because Row lists them in another order, and swapped bools would
        // compile unnoticed.
        const Way way = detail::crop_way({.isolates = r.isolates,
                                          .box_inside_canvas = r.inside,
                                          .canvas_serves = r.canvas_serves,
                                          .depends_on_viewport = r.depends,
                                          .picture_inside_canvas = r.picture_inside});
        EXPECT_EQ(way, r.way) << "inside " << r.inside << ", isolates " << r.isolates << ", canvas serves " << r.canvas_serves
                              << ", depends " << r.depends << ", picture inside " << r.picture_inside;
    }
}
