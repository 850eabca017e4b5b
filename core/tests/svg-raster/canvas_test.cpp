/*
 * Exercises the raster operations that work on pixel maps: reading a PNG, drawing one pixel map or
 * a parsed drawing over existing pixels, and measuring what a drawing paints. The drawing tests
 * use whole scales and offsets, so edges fall on pixel boundaries and colours can be compared
 * exactly.
 */
#include "raster_support.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace raster = horavelle_core::svg::raster;
using namespace raster_test;

TEST(DecodePng, GivesPremultipliedRgbaOrTheDecoderError) {
    auto source = raster::Pixmap::create(3, 2);
    ASSERT_TRUE(source);
    source->data()[0] = 255;  // (0, 0) opaque red
    source->data()[3] = 255;
    for (int i : {4, 5, 6}) source->data()[i] = 64;  // (1, 0) white at quarter alpha, premultiplied
    source->data()[7] = 64;
    save_png(*source, "raster-decode-source");
    std::ifstream in(fmt::format("{}/raster-decode-source.png", HORAVELLE_TEST_OUTPUT), std::ios::binary);
    const std::vector<std::uint8_t> png{std::istreambuf_iterator<char>(in), {}};

    auto decoded = raster::decode_png(png);
    ASSERT_TRUE(decoded) << decoded.error();
    ASSERT_EQ(decoded->size(), (raster::PixelSize{3, 2}));
    EXPECT_EQ(at(*decoded, 0, 0), RED);
    // PNG stores colour unmultiplied, so this pixel is white at alpha 64 in the file; the decoder
    // has to multiply again, 255 * 64 / 255 = 64.
    EXPECT_EQ(at(*decoded, 1, 0), (Rgba{64, 64, 64, 64}));
    EXPECT_EQ(at(*decoded, 2, 1), CLEAR);

    const std::vector<std::uint8_t> broken(png.begin(), png.begin() + png.size() / 2);
    EXPECT_FALSE(raster::decode_png(broken));
    EXPECT_FALSE(raster::decode_png({}));
}

TEST(DrawPixmap, SourceOverUnderTheTransform) {
    auto target = raster::Pixmap::create(6, 6);
    auto source = raster::Pixmap::create(2, 2);
    ASSERT_TRUE(target && source);
    target->fill(0, 0, 255, 255);
    source->fill(255, 0, 0, 255);
    // Scale comes first: the 2 x 2 source grows to 0..4, then moves to 1..5, covering pixels 1 to
    // 4. In the other order it would cover 2..6 and leave (1, 1) blue.
    raster::draw_pixmap(*target, *source, raster::Transform::scale(2, 2).then(raster::Transform::translate(1, 1)));
    EXPECT_EQ(at(*target, 0, 0), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(at(*target, 1, 1), RED);
    EXPECT_EQ(at(*target, 4, 4), RED);
    EXPECT_EQ(at(*target, 5, 5), (Rgba{0, 0, 255, 255}));
}

TEST(RenderTreeOnto, DrawsOverWhatIsThere) {
    auto tree = raster::parse_svg_tree(svg(R"~(width="10" height="10")~", R"~(<rect width="2" height="2" fill="red"/>)~"));
    ASSERT_TRUE(tree);
    auto target = raster::Pixmap::create(10, 10);
    ASSERT_TRUE(target);
    target->fill(0, 255, 0, 255);
    // The 2 x 2 square becomes 4 x 4 with its corner at (3, 4), so it fills columns 3 to 6 and
    // rows 4 to 7.
    raster::render_tree_onto(*tree, *target, raster::Transform::scale(2, 2).then(raster::Transform::translate(3, 4)));
    EXPECT_EQ(at(*target, 3, 4), RED);
    EXPECT_EQ(at(*target, 6, 7), RED);
    EXPECT_EQ(at(*target, 7, 8), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(at(*target, 2, 4), (Rgba{0, 255, 0, 255}));
}

TEST(DrawingBounds, EverythingDrawnWithStrokes) {
    auto tree = raster::parse_svg_tree(svg(R"~(width="100" height="100")~",
                                           R"~(<rect x="10" y="20" width="30" height="10" stroke="black" stroke-width="2"/>
                                               <circle cx="80" cy="80" r="5"/>)~"));
    ASSERT_TRUE(tree);
    const auto bounds = raster::drawing_bounds(*tree);
    ASSERT_TRUE(bounds);
    // Half the stroke lies outside the rectangle: 10 - 1 = 9 and 20 - 1 = 19. Right and bottom
    // come from the circle, 80 + 5 = 85.
    EXPECT_FLOAT_EQ(bounds->left, 9);
    EXPECT_FLOAT_EQ(bounds->top, 19);
    EXPECT_FLOAT_EQ(bounds->right, 85);
    EXPECT_FLOAT_EQ(bounds->bottom, 85);

    auto empty = raster::parse_svg_tree(svg(R"~(width="100" height="100")~", "<g/>"));
    ASSERT_TRUE(empty);
    // A drawing that paints nothing has no bounds at all, not a box of size zero.
    EXPECT_FALSE(raster::drawing_bounds(*empty));
}
