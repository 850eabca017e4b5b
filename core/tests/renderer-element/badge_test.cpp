// The badge: its size and place below the clock, and what it asks of the GPU.

#include "element_support.hpp"

#include "horavelle_core/renderer/svg/element_badge.hpp"

using namespace element_test;

// The height is 1.9% of the window's shorter side, at least 1, and the width follows from the
// picture's 804 by 112. For 1920x1080 with a box of 972, the margin below is (1080 - 972) / 2 =
// 54, so the badge's middle lies at 1080 - 27 = 1053, and its top at 1053 - 21 / 2 = 1042.5.
// Halves round up, and the rounded width and height are the ones used for the place.
TEST(BadgeGeometry, SitsHalfwayThroughTheMarginBelowTheBox) {
    const struct {
        std::uint32_t window_w, window_h, box_h;
        el::BadgeGeometry expected;
    } cases[] = {
        // h = round(20.52), w = round(150.75), x = round(884.5), y = round(1042.5).
        {1920, 1080, 972, {151, 21, 885, 1043}},
        // A tiny preview: h = round(2.128), w = round(14.357).
        {152, 112, 112, {14, 2, 69, 111}},
        // A box as high as the window: the badge's middle on the bottom edge.
        {1000, 800, 800, {108, 15, 446, 793}},
        // A box higher than the window counts as no margin.
        {1000, 800, 900, {108, 15, 446, 793}},
        // A shorter side below 27 pixels still gives a badge 1 high.
        {20, 26, 26, {7, 1, 7, 26}},
    };
    for (const auto& c : cases) {
        const auto g = el::badge_geometry(c.window_w, c.window_h, c.box_h, 804, 112);
        EXPECT_EQ(g.width, c.expected.width) << c.window_w << "x" << c.window_h;
        EXPECT_EQ(g.height, c.expected.height) << c.window_w << "x" << c.window_h;
        EXPECT_EQ(g.x, c.expected.x) << c.window_w << "x" << c.window_h;
        EXPECT_EQ(g.y, c.expected.y) << c.window_w << "x" << c.window_h;
    }
}

// The embedded picture must keep this size, because the geometry cases above take their
// proportions from the same two numbers.
TEST(BadgePicture, IsAnEmbeddedPngOf804By112) {
    const std::span<const std::uint8_t> png{reinterpret_cast<const std::uint8_t*>(el::BADGE_PNG.data()),
                                            el::BADGE_PNG.size()};
    auto picture = raster::decode_png(png);
    ASSERT_TRUE(picture.has_value()) << picture.error();
    EXPECT_EQ(picture->size(), (PixelSize{804, 112}));
}

TEST(BadgeRenderer, MakesItsTextureAndQuadForTheWindow) {
    Recording r;
    // The window comes first, then the box of the clock: the same numbers as in the first geometry
    // case, which is where the 151x21 below comes from.
    Pass pass{std::string(FACE_SVG), {1920, 1080}, {1728, 972}};
    el::BadgeRenderer badge;
    ASSERT_TRUE(badge.prepare(pass.context(r)).has_value());
    EXPECT_EQ(r.events(wgpu::EventKind::CreateTexture, "Badge Texture")[0].text,
              "create_texture 'Badge Texture' 151x21 Rgba8Unorm usage=0x6");
    const auto vertices = r.events(wgpu::EventKind::CreateBuffer, "Badge Vertices");
    ASSERT_EQ(vertices.size(), 1u);
    EXPECT_EQ(vertices[0].text, "create_buffer 'Badge Vertices' size=80 usage=0x20");
    // The badge's edges in clip space, where x and y run from -1 to 1 and y points up. The right
    // edge is 885 + 151 = 1036 and the bottom 1043 + 21 = 1064.
    const float l = 2 * 885.0f / 1920 - 1, r_ = 2 * 1036.0f / 1920 - 1, t = 1 - 2 * 1043.0f / 1080,
                b = 1 - 2 * 1064.0f / 1080;
    // Four corners of five floats each, the position x, y, z and the texture place u, v: 4 * 5 * 4
    // bytes make the 80 of the buffer. The bottom corners have v = 1 because pictures start at the
    // top.
    EXPECT_EQ(floats_of(vertices[0].data),
              (std::vector<float>{l, b, 0, 0, 1, r_, b, 0, 1, 1, r_, t, 0, 1, 0, l, t, 0, 0, 0}));

    // Clearing drops the events of the preparation, so whatever is recorded next comes from the
    // update. The badge does not change with the time, and its update asks nothing of the GPU.
    r.recorder->clear();
    badge.update(r.queue, at_second(3));
    EXPECT_TRUE(r.recorder->events().empty());
    EXPECT_EQ(r.pass_commands(badge),
              (std::vector<std::string>{
                  "set_vertex_buffer 0 'Badge Vertices' offset=0 size=80",
                  "set_bind_group 0 'texture_bind_group' offsets=[]",
                  "draw_indexed indices=6 instances=1 first_index=0 base_vertex=0 first_instance=0",
              }));
    EXPECT_FALSE(badge.needs_frequent_updates());
    EXPECT_FALSE(badge.uses_dynamic_pipeline());
}

// A preparation that fails must leave the earlier texture and quad alone, so the badge still draws
// its three commands afterwards.
TEST(BadgeRenderer, APictureThatDoesNotLoadKeepsTheLastBadge) {
    Recording r;
    Pass pass;
    el::BadgeRenderer badge;
    ASSERT_TRUE(badge.prepare(pass.context(r)).has_value());
    badge.set_picture("not a picture");
    auto failed = badge.prepare(pass.context(r));
    ASSERT_FALSE(failed.has_value());
    EXPECT_TRUE(failed.error().starts_with("Badge does not load: ")) << failed.error();
    // The prefix alone would not do: the reason the decoder gave has to follow it.
    EXPECT_GT(failed.error().size(), std::string_view("Badge does not load: ").size());
    EXPECT_EQ(r.pass_commands(badge).size(), 3u);
}
