/*
 * Follows a drawing from its attributes to its pixels: the size it declares, that size fitted into
 * a target with its aspect ratio kept, and the picture rendered at the resulting scale. Many of
 * the tests share a square at the origin, whose far edge shows which scale was applied. Fitted
 * sizes may have a side of 0, while a rendered picture keeps at least one pixel a side.
 */
#include "raster_support.hpp"

#include <gtest/gtest.h>

namespace raster = horavelle_core::svg::raster;
using namespace raster_test;

namespace {

// A red square at the drawing's top-left corner, 20 units a side.
const std::string CORNER_SQUARE = R"~(<rect width="20" height="20" fill="#ff0000"/>)~";

}  // namespace

TEST(FitSize, DrawingSizeFromWidthHeightViewBoxOrDefault) {
    struct Case {
        const char* attributes;
        float width, height;
    };
    // Units count at 96 to the inch, so 2in is 192 and 72pt is 96. A missing side follows the
    // viewBox ratio: width 100 with a 50 x 40 box gives 100 * 40 / 50 = 80. With neither lengths
    // nor a viewBox to go by, a side is 100.
    const Case cases[] = {
        {R"~(width="200" height="100")~", 200, 100},
        {R"~(width="2in" height="72pt")~", 192, 96},
        {R"~(viewBox="0 0 50 40")~", 50, 40},
        {R"~(width="100%" height="100%" viewBox="0 0 50 40")~", 50, 40},
        {R"~(width="100" viewBox="0 0 50 40")~", 100, 80},
        {R"~(height="80" viewBox="0 0 50 40")~", 100, 80},
        {"", 100, 100},
        {R"~(width="100%")~", 100, 100},
        {R"~(width="1e9" height="5e8")~", 1e9f, 5e8f},
    };
    for (const Case& c : cases) {
        auto tree = raster::parse_svg_tree(svg(c.attributes, CORNER_SQUARE));
        ASSERT_TRUE(tree) << c.attributes << ": " << tree.error();
        EXPECT_FLOAT_EQ(tree->width(), c.width) << c.attributes;
        EXPECT_FLOAT_EQ(tree->height(), c.height) << c.attributes;
    }
}

TEST(FitSize, FittedSizesKeepTheAspectRatio) {
    struct Case {
        std::uint32_t target_width, target_height;
        raster::PixelSize fitted;
    };
    auto tree = raster::parse_svg_tree(svg(R"~(width="200" height="100")~", CORNER_SQUARE));
    ASSERT_TRUE(tree);
    // The smaller of the two ratios wins: for 300 x 600 they are 1.5 and 6, so the result is 300 x
    // 150. Fractions are cut off, not rounded up: a target width of 1 gives scale 0.005 and a
    // height of 0.5, which becomes 0.
    for (const Case& c : {Case{1000, 1000, {1000, 500}}, Case{300, 600, {300, 150}}, Case{0, 600, {0, 0}},
                          Case{1, 1000, {1, 0}}}) {
        EXPECT_EQ(raster::fitted_size(*tree, c.target_width, c.target_height), c.fitted)
            << c.target_width << " x " << c.target_height;
        // The drawing's size alone fits the same way.
        EXPECT_EQ(raster::fitted_size(raster::SizeF{tree->width(), tree->height()}, c.target_width, c.target_height),
                  c.fitted)
            << c.target_width << " x " << c.target_height;
    }
    // Starts from SVG text instead of a parsed tree: the ratios are 4 and 4.5, so 400 x 200
    // becomes 1600 x 800. Text that does not parse gives no size.
    EXPECT_EQ(raster::fitted_svg_size(svg(R"~(width="400" height="200")~", ""), 1600, 900),
              (raster::PixelSize{1600, 800}));
    EXPECT_FALSE(raster::fitted_svg_size("<svg", 10, 10));
}

TEST(FitRender, DrawsFromTheTopLeftAtTheFittedScale) {
    const std::string text = svg(R"~(width="200" height="100")~", CORNER_SQUARE);
    const raster::Pixmap big = raster::render_svg_to_fit(text, 1000, 1000);
    save_png(big, "raster-fit-1000");
    ASSERT_EQ(big.size(), (raster::PixelSize{1000, 500}));
    // s = 5: the square covers pixels 0 ..= 99 in both directions.
    EXPECT_EQ(at(big, 0, 0), RED);
    EXPECT_EQ(at(big, 99, 99), RED);
    EXPECT_EQ(at(big, 100, 50), CLEAR);
    EXPECT_EQ(at(big, 50, 100), CLEAR);
    EXPECT_EQ(at(big, 999, 499), CLEAR);

    // Here the scale is 1.5, so the 20-unit square ends at 30 and pixel 29 is the last one inside.
    const raster::Pixmap small = raster::render_svg_to_fit(text, 300, 600);
    ASSERT_EQ(small.size(), (raster::PixelSize{300, 150}));
    EXPECT_EQ(at(small, 29, 29), RED);
    EXPECT_EQ(at(small, 30, 30), CLEAR);
}

// At scale 1 each rectangle fills exactly one pixel. Pure red, green and blue side by side would
// show up any swap in channel order.
TEST(FitRender, PixelsArePremultipliedRgba) {
    const std::string text = svg(R"~(width="4" height="1")~",
                                 R"~(<rect width="1" height="1" fill="#ff0000"/>
                                    <rect x="1" width="1" height="1" fill="#00ff00"/>
                                    <rect x="2" width="1" height="1" fill="#0000ff"/>
                                    <rect x="3" width="1" height="1" fill="#ffffff" fill-opacity="0.5"/>)~");
    const raster::Pixmap pixmap = raster::render_svg_to_fit(text, 4, 1);
    EXPECT_EQ(at(pixmap, 0, 0), RED);
    EXPECT_EQ(at(pixmap, 1, 0), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(at(pixmap, 2, 0), (Rgba{0, 0, 255, 255}));
    const Rgba half = at(pixmap, 3, 0);
    // Half of 255 is 127.5, hence the tolerance of one level.
    EXPECT_NEAR(half.a, 128, 1);
    EXPECT_EQ(half.r, half.a);  // white at half alpha keeps its colour premultiplied
}

TEST(FitRender, DrawingWithoutViewBoxScalesToo) {
    // Only a percentage width and no viewBox: the drawing is 100 x 100 units.
    const std::string text = svg(R"~(width="100%")~", CORNER_SQUARE);
    // 500 / 100 gives scale 5, which puts the square's edge at pixel 100.
    const raster::Pixmap pixmap = raster::render_svg_to_fit(text, 500, 500);
    ASSERT_EQ(pixmap.size(), (raster::PixelSize{500, 500}));
    EXPECT_EQ(at(pixmap, 99, 99), RED);
    EXPECT_EQ(at(pixmap, 100, 100), CLEAR);
}

TEST(FitRender, HugeDrawingIsDrawnAtTheTargetScale) {
    // 1e9 units would overflow cairo's fixed point if drawn at its own size.
    const std::string text = svg(R"~(width="1e9" height="1e9")~", R"~(<rect width="5e8" height="5e8" fill="red"/>)~");
    // The scale is 100 / 1e9, so the rectangle's 5e8 units come to 50 pixels, 0 to 49.
    const raster::Pixmap pixmap = raster::render_svg_to_fit(text, 100, 100);
    ASSERT_EQ(pixmap.size(), (raster::PixelSize{100, 100}));
    EXPECT_EQ(at(pixmap, 0, 0), RED);
    EXPECT_EQ(at(pixmap, 49, 49), RED);
    EXPECT_EQ(at(pixmap, 50, 50), CLEAR);
}

TEST(FitRender, SidesOutsideTheDrawableRangeAreKeptInIt) {
    // A long thin drawing: one fitted side truncates to 0, the other exceeds
    // what cairo can draw. The pixel map keeps 1 ..= MAX_RENDER_SIDE and is filled.
    const std::string text = svg(R"~(width="1" height="100000")~", R"~(<rect width="1" height="100000" fill="red"/>)~");
    auto tree = raster::parse_svg_tree(text);
    ASSERT_TRUE(tree);
    // The height limits the scale to 40000 / 100000 = 0.4, which leaves a width of 0.4, cut to 0.
    // The size is reported as computed; only rendering brings both sides into range.
    EXPECT_EQ(raster::fitted_size(*tree, 100, 40000), (raster::PixelSize{0, 40000}));
    const raster::Pixmap pixmap = raster::render_svg_to_fit(text, 100, 40000);
    ASSERT_EQ(pixmap.size(), (raster::PixelSize{1, raster::MAX_RENDER_SIDE}));
    EXPECT_GT(at(pixmap, 0, 0).a, 0);
    EXPECT_GT(at(pixmap, 0, raster::MAX_RENDER_SIDE - 1).a, 0);

    // Even a 0 x 0 target yields a real pixel map of one pixel.
    const raster::Pixmap nothing = raster::render_svg_to_fit(text, 0, 0);
    EXPECT_EQ(nothing.size(), (raster::PixelSize{1, 1}));
}

TEST(FitRender, ParseErrorsComeBackAsText) {
    // Four ways to fail: no text, a tag cut short, a root that is not svg, and a well-formed
    // drawing of zero width.
    for (const char* text : {"", "<svg", "<html/>", R"~(<svg xmlns="http://www.w3.org/2000/svg" width="0" height="5"/>)~"}) {
        auto tree = raster::parse_svg_tree(text);
        EXPECT_FALSE(tree) << text;
        // The expectation above does not stop the test, so the error is read only when there is
        // one.
        if (!tree) {
            EXPECT_FALSE(tree.error().empty());
        }
    }
}

// Rendering straight from text has no error result and ends the process instead. Callers whose
// text may be malformed have to parse it first and look at the error.
TEST(FitRenderDeathTest, UnparsableTextIsABrokenInvariant) {
    EXPECT_DEATH(raster::render_svg_to_fit("<svg", 10, 10), "Failed to parse SVG");
}

TEST(FitRender, ExternalFilesAreNeverRead) {
    // A face must not reach the disk: with no base file an image file, named
    // by absolute or relative path, is not loaded.
    auto image = raster::Pixmap::create(10, 10);
    ASSERT_TRUE(image);
    image->fill(255, 0, 0, 255);
    save_png(*image, "raster-external-image");
    const std::string path = fmt::format("{}/raster-external-image.png", HORAVELLE_TEST_OUTPUT);
    // The file exists and is solid red, so loading it through any of these names would colour the
    // pixel checked below.
    for (const std::string& href : {fmt::format("file://{}", path), path, std::string("raster-external-image.png")}) {
        const std::string text = svg(R"~(width="10" height="10" xmlns:xlink="http://www.w3.org/1999/xlink")~",
                                     fmt::format(R"~(<image width="10" height="10" xlink:href="{}"/>)~", href));
        const raster::Pixmap pixmap = raster::render_svg_to_fit(text, 10, 10);
        EXPECT_EQ(at(pixmap, 5, 5), CLEAR) << href;
    }
}
