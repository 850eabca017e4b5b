// Groups whose boxes reach far past what they draw, or far past the canvas:
// the work follows the picture asked for, and a picture that cannot be made
// is refused as too large.

#include "raster_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace raster = horavelle_core::svg::raster;
using namespace raster_test;

namespace {

// The largest texture of the machines the glyphs are drawn for.
constexpr std::uint32_t TEXTURE_SIDE = 16384;

// A short blurred stroke whose filter region runs `height` times the
// stroke's height down the page, far below the 900 x 900 drawing.
std::string tall_filter_region(int height) {
    return svg(R"(width="900" height="900" viewBox="0 0 900 900")",
               fmt::format(R"~(<filter id="soft" height="{}"><feGaussianBlur stdDeviation="2.5"/></filter>)~"
                           R"~(<g id="g"><path d="M400 400 l20 90" stroke="#fff" stroke-width="8" filter="url(#soft)"/></g>)~",
                           height));
}

}  // namespace

TEST(FarReachingGroups, AFilterRegionPastTheLargestSideLeavesWhatIsDrawn) {
    for (const int height : {250, 420}) {
        SCOPED_TRACE(height);
        auto tree = raster::parse_svg_tree(tall_filter_region(height));
        ASSERT_TRUE(tree) << tree.error();
        for (const float scale : {0.768f, 1.0f, 1.2f}) {
            auto cropped = raster::render_group_cropped(*tree, "g", scale, TEXTURE_SIDE);
            ASSERT_TRUE(cropped) << scale << ": " << cropped.error();
            EXPECT_LE(cropped->pixmap.width(), TEXTURE_SIDE) << scale;
            EXPECT_LE(cropped->pixmap.height(), TEXTURE_SIDE) << scale;
            // The blurred stroke: 400..420 across, 400..490 down, widened by
            // its stroke and the blur.
            EXPECT_NEAR(cropped->visible.left, 397, 2) << scale;
            EXPECT_NEAR(cropped->visible.top, 396, 2) << scale;
            EXPECT_NEAR(cropped->visible.right, 423, 2) << scale;
            EXPECT_NEAR(cropped->visible.bottom, 494, 2) << scale;
        }
    }
}

TEST(FarReachingGroups, ATallThinFadedGroupIsDrawnWithinTheLimits) {
    // Its picture is within every limit; a room around it in proportion to
    // its length once asked librsvg for a viewport past them.
    auto tree = raster::parse_svg_tree(
        svg(R"(width="100" height="30000")", R"(<g id="g" opacity="0.5"><rect x="10" width="2" height="30000" fill="#fff"/></g>)"));
    ASSERT_TRUE(tree) << tree.error();
    auto cropped = raster::render_group_cropped(*tree, "g", 1.0f);
    ASSERT_TRUE(cropped) << cropped.error();
    EXPECT_EQ(cropped->pixmap.size(), (raster::PixelSize{2, 30000}));
    EXPECT_NEAR(at(cropped->pixmap, 1, 15000).a, 128, 1);

    // Past the largest side it is refused before it is drawn.
    auto refused = raster::render_group_cropped(*tree, "g", 1.0f, TEXTURE_SIDE);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("Element 'g' is too large to draw at this scale (")) << refused.error();
}

TEST(FarReachingGroups, APictureReachingFarPastTheCanvasIsDrawnAtWindowScale) {
    // The picture asked for is the window's; the group's reach beyond it
    // matters not.
    const std::string text = svg(R"(width="100" height="100")",
                                 fmt::format(R"(<g id="g"><image x="-4000" y="-4000" width="8100" height="8100" )"
                                             R"(preserveAspectRatio="none" href="{}"/></g>)",
                                             PNG));
    auto tree = raster::parse_svg_tree(text);
    ASSERT_TRUE(tree) << tree.error();
    auto window = raster::render_group_at_window_scale(*tree, "g", 457, 457);
    ASSERT_TRUE(window) << window.error();
    const raster::Pixmap whole = raster::render_svg_to_fit(text, 457, 457);
    ASSERT_EQ(window->size(), whole.size());
    EXPECT_TRUE(std::ranges::equal(window->data(), whole.data()));
    EXPECT_EQ(at(*window, 228, 228).a, 255);
}
