#include "raster_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace raster = horavelle_core::svg::raster;
using namespace raster_test;

namespace {

// Every test of the raster tests, the group tests above all, fails at once
// rather than hang.
const bool hang_guarded = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new HangGuardPerTest(300));
    return true;
}();

raster::SvgTree fixture_tree(std::string_view name) {
    auto tree = raster::parse_svg_tree(read_fixture(name));
    if (!tree) ADD_FAILURE() << name << ": " << tree.error();
    return std::move(*tree);
}

// Whether every pixel of the rectangle [x0, x1) x [y0, y1) has the colour.
::testing::AssertionResult filled(const raster::Pixmap& pixmap, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                                  std::uint32_t y1, Rgba colour) {
    for (std::uint32_t y = y0; y < y1; ++y) {
        for (std::uint32_t x = x0; x < x1; ++x) {
            if (at(pixmap, x, y) != colour) {
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << at(pixmap, x, y);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(GroupLookup, WrongIdsAndKindsFailInBothRenders) {
    const raster::SvgTree tree = fixture_tree("raster-groups.svg");
    struct Case {
        const char* id;
        const char* error;
    };
    const Case cases[] = {
        {"missing", "Element 'missing' not found in SVG"},
        {"a-path", "Element 'a-path' must be a group <g>"},
        {"a-rect", "Element 'a-rect' must be a group <g>"},
        {"a-text", "Element 'a-text' must be a group <g>"},
        {"an-image", "Element 'an-image' must be a group <g>"},
        {"blur", "Element 'blur' must be a group <g>"},
        {"empty", "Element 'empty' has no visible area"},
    };
    for (const Case& c : cases) {
        auto window = raster::render_group_at_window_scale(tree, c.id, 400, 200);
        ASSERT_FALSE(window) << c.id;
        EXPECT_EQ(window.error(), c.error);
        auto cropped = raster::render_group_cropped(tree, c.id, 2.0f);
        ASSERT_FALSE(cropped) << c.id;
        EXPECT_EQ(cropped.error(), c.error);
    }
    // Geometry that paints nothing still has a box here, so only the cropped
    // render, which looks at the pixels, finds nothing to show.
    EXPECT_EQ(raster::render_group_cropped(tree, "invisible", 2.0f).error(), "Element 'invisible' has no visible area");
}

TEST(GroupLookup, OnlyTheChildASwitchShowsIsDrawn) {
    // The switch shows "en" (the first child whose tests pass): the French one
    // before it and every child after it draw nothing in the whole drawing.
    const std::string text = svg(R"~(width="100" height="20")~", R"~(
        <switch>
          <g id="fr" systemLanguage="fr"><rect width="10" height="10" fill="red"/></g>
          <g id="en" systemLanguage="en-US"><rect x="20" width="10" height="10" fill="red"/></g>
          <g id="later"><rect x="40" width="10" height="10" fill="red"/></g>
          <g id="unknown-extension" requiredExtensions="urn:nothing"><rect x="60" width="10" height="10"/></g>
        </switch>
        <switch><g><g id="nested-later"/></g><g><g id="nested"><rect x="80" width="10" height="10"/></g></g></switch>
        <switch><g id="only-child"><rect y="10" width="10" height="10"/></g></switch>)~");
    auto tree = raster::parse_svg_tree(text);
    ASSERT_TRUE(tree) << tree.error();
    const raster::Pixmap whole = raster::render_tree_to_fit(*tree, 100, 20);
    EXPECT_EQ(at(whole, 25, 5), RED);
    EXPECT_EQ(at(whole, 45, 5), CLEAR);
    struct Case {
        const char* id;
        bool shown;
    };
    for (const Case& c : {Case{"fr", false}, Case{"en", true}, Case{"later", false}, Case{"unknown-extension", false},
                          Case{"nested", false}, Case{"only-child", true}}) {
        auto window = raster::render_group_at_window_scale(*tree, c.id, 100, 20);
        auto cropped = raster::render_group_cropped(*tree, c.id, 1.0f);
        ASSERT_EQ(bool(window), c.shown) << c.id;
        ASSERT_EQ(bool(cropped), c.shown) << c.id;
        if (!c.shown) {
            const std::string error = fmt::format("Element '{}' has no visible area", c.id);
            EXPECT_EQ(window.error(), error);
            EXPECT_EQ(cropped.error(), error);
        }
    }
}

TEST(GroupLookup, MetadataIdsDoNotHideDrawingGroups) {
    // The face's metadata comes first and names `plain` too.
    const raster::SvgTree tree = fixture_tree("raster-ancestors.svg");
    EXPECT_TRUE(tree.has_node("plain"));
    auto pixmap = raster::render_group_at_window_scale(tree, "plain", 200, 200);
    ASSERT_TRUE(pixmap) << pixmap.error();

    // An id that only the metadata uses is not a drawing node.
    auto only_metadata = raster::parse_svg_tree(
        svg(R"~(width="10" height="10")~", R"~(<metadata><g id="ghost"><rect width="5" height="5"/></g></metadata>)~"));
    ASSERT_TRUE(only_metadata);
    EXPECT_FALSE(only_metadata->has_node("ghost"));
    EXPECT_EQ(raster::render_group_cropped(*only_metadata, "ghost", 1.0f).error(), "Element 'ghost' not found in SVG");
}

TEST(GroupAtWindowScale, LandsWhereTheWholeDrawingHasIt) {
    const raster::SvgTree tree = fixture_tree("raster-ancestors.svg");
    const raster::Pixmap whole = raster::render_svg_to_fit(read_fixture("raster-ancestors.svg"), 200, 200);
    save_png(whole, "raster-ancestors-whole");
    auto group = raster::render_group_at_window_scale(tree, "plain", 200, 200);
    ASSERT_TRUE(group) << group.error();
    save_png(*group, "raster-ancestors-plain");
    ASSERT_EQ(group->size(), whole.size());
    // translate(10 20) at s = 2: pixels 20 ..< 40 across, 40 ..< 60 down.
    EXPECT_TRUE(filled(whole, 20, 40, 40, 60, RED));
    EXPECT_TRUE(filled(*group, 20, 40, 40, 60, RED));
    EXPECT_TRUE(filled(*group, 0, 0, 200, 40, CLEAR));
    EXPECT_TRUE(filled(*group, 40, 40, 200, 200, CLEAR));
}

TEST(GroupAtWindowScale, AncestorsEffectsDoNotReachTheGroup) {
    const raster::SvgTree tree = fixture_tree("raster-ancestors.svg");
    const raster::Pixmap whole = raster::render_svg_to_fit(read_fixture("raster-ancestors.svg"), 200, 200);
    struct Case {
        const char* id;
        std::uint32_t x, y;  // top-left pixel of the group's square
    };
    for (const Case& c : {Case{"faded-parent", 60, 0}, Case{"clipped-grandparent", 100, 0},
                          Case{"masked-filtered-parent", 140, 0}, Case{"in-nested-viewport", 0, 80}}) {
        auto group = raster::render_group_at_window_scale(tree, c.id, 200, 200);
        ASSERT_TRUE(group) << c.id << ": " << group.error();
        save_png(*group, fmt::format("raster-ancestors-{}", c.id));
        EXPECT_TRUE(filled(*group, c.x, c.y, c.x + 20, c.y + 20, RED)) << c.id;
        // In the whole drawing the ancestors do change it.
        EXPECT_NE(at(whole, c.x + 19, c.y + 19), RED) << c.id;
    }
    // The group's own opacity stays.
    auto own = raster::render_group_at_window_scale(tree, "own-opacity", 200, 200);
    ASSERT_TRUE(own);
    EXPECT_NEAR(at(*own, 10, 130).a, 128, 1);
    EXPECT_EQ(at(*own, 10, 130), at(whole, 10, 130));
}

TEST(GroupAtWindowScale, AncestorsInAStyleSheetAreNeutralisedToo) {
    const std::string text = svg(R"~(width="10" height="10")~",
                                 R"~(<style>.dim { opacity: 0.2 !important }</style>
                                    <g class="dim"><g id="inside"><rect width="10" height="10" fill="red"/></g></g>)~");
    auto tree = raster::parse_svg_tree(text);
    ASSERT_TRUE(tree);
    auto group = raster::render_group_at_window_scale(*tree, "inside", 10, 10);
    ASSERT_TRUE(group);
    EXPECT_EQ(at(*group, 5, 5), RED);
}

TEST(GroupAtWindowScale, AnAncestorsStyleLeftOpenIsNeutralisedToo) {
    // What an ancestor's style leaves open at its end would swallow the
    // declarations that take its effects away.
    for (const char* style : {"opacity:0.3 /* faded", "opacity:0.3;font-family:'a", "opacity:0.3;x:(a[b",
                              "opacity:0.3;x:url(a", "opacity:0.3;x:'a\\", "opacity:0.3;x:&quot;a&#10;b", "opacity:0.3;x:a\\"}) {
        const std::string text = svg(R"~(width="10" height="10")~",
                                     fmt::format(R"~(<g style="{}"><g id="inside"><rect width="10" height="10" fill="red"/></g></g>)~",
                                                 style));
        auto tree = raster::parse_svg_tree(text);
        ASSERT_TRUE(tree) << style << ": " << tree.error();
        EXPECT_NEAR(at(raster::render_svg_to_fit(text, 10, 10), 5, 5).a, 77, 1) << style;
        auto group = raster::render_group_at_window_scale(*tree, "inside", 10, 10);
        ASSERT_TRUE(group) << style << ": " << group.error();
        EXPECT_EQ(at(*group, 5, 5), RED) << style;
    }
}

TEST(GroupAtWindowScale, FaintPixelsAreKept) {
    const raster::SvgTree tree = fixture_tree("raster-groups.svg");
    auto group = raster::render_group_at_window_scale(tree, "faint", 200, 100);
    ASSERT_TRUE(group) << group.error();
    EXPECT_GT(at(*group, 105, 55).a, 0);
    EXPECT_LT(at(*group, 105, 55).a, 16);
    EXPECT_EQ(raster::render_group_cropped(tree, "faint", 1.0f).error(), "Element 'faint' has no visible area");
}

TEST(GroupCropped, BoxHoldsStrokesAndOriginIsItsCorner) {
    const raster::SvgTree tree = fixture_tree("raster-groups.svg");
    auto raster = raster::render_group_cropped(tree, "stroked", 2.0f);
    ASSERT_TRUE(raster) << raster.error();
    save_png(raster->pixmap, "raster-cropped-stroked");
    // Square 40 ..= 50 with a stroke of 4: the box is 38 ..= 52.
    EXPECT_FLOAT_EQ(raster->origin.x, 38.0f);
    EXPECT_FLOAT_EQ(raster->origin.y, 38.0f);
    EXPECT_EQ(raster->pixmap.size(), (raster::PixelSize{28, 28}));
    // The stroke covers 38 ..= 42 on each side: 8 pixels at scale 2.
    EXPECT_TRUE(filled(raster->pixmap, 0, 0, 28, 8, Rgba{0, 0, 255, 255}));
    EXPECT_TRUE(filled(raster->pixmap, 8, 8, 20, 20, RED));
    EXPECT_FLOAT_EQ(raster->visible.left, 38.0f);
    EXPECT_FLOAT_EQ(raster->visible.top, 38.0f);
    EXPECT_FLOAT_EQ(raster->visible.right, 52.0f);
    EXPECT_FLOAT_EQ(raster->visible.bottom, 52.0f);
}

TEST(GroupCropped, OriginIsTheBoxCornerBetweenPixelsToo) {
    // A shaded rectangle whose corner falls between pixels, on the canvas and
    // parked below it, plain and faded (drawn through an intermediate
    // surface): the pixel map starts at the box's own corner, not at a pixel
    // corner of the scale, and the rectangle fills its first pixel.
    const char* defs = R"~(<linearGradient id="lg"><stop offset="0" stop-color="#f80"/>)~"
                       R"~(<stop offset="1" stop-color="#08f"/></linearGradient>)~";
    struct Case {
        const char* name;
        float dy;            // where the group is moved down to
        const char* effect;  // attributes of the group
    };
    const float scale = 1.7f;
    for (const Case& c : {Case{"on the canvas", 0, ""}, Case{"faded on the canvas", 0, R"~( opacity="0.5")~"},
                          Case{"parked", 300, ""}, Case{"faded and parked", 300, R"~( opacity="0.5")~"}}) {
        SCOPED_TRACE(c.name);
        auto tree = raster::parse_svg_tree(svg(R"~(width="200" height="100")~",
                                               fmt::format(R"~({}<g id="g" transform="translate(0 {})"{}>)~"
                                                           R"~(<rect x="10.3" y="20.7" width="30.2" height="10.1" )~"
                                                           R"~(fill="url(#lg)"/></g>)~",
                                                           defs, c.dy, c.effect)));
        ASSERT_TRUE(tree) << tree.error();
        auto raster = raster::render_group_cropped(*tree, "g", scale);
        ASSERT_TRUE(raster) << raster.error();
        // librsvg's box holds the rectangle to cairo's 1/256 of a unit; a
        // corner on the pixel grid would be (10, 20.588) or (10, 320).
        const double left = 10.3, top = 20.7 + c.dy;
        EXPECT_NEAR(raster->origin.x, left, 1.0 / 256);
        EXPECT_NEAR(raster->origin.y, top, 1.0 / 256);
        EXPECT_NEAR(raster->pixmap.width(), std::ceil(30.2 * scale), 1);
        EXPECT_NEAR(raster->pixmap.height(), std::ceil(10.1 * scale), 1);
        EXPECT_EQ(raster->visible.left, raster->origin.x);
        EXPECT_EQ(raster->visible.top, raster->origin.y);
        EXPECT_NEAR(at(raster->pixmap, 0, 0).a, c.effect[0] ? 128 : 255, 1);
    }
}

TEST(GroupCropped, FaintDrawingPastTheBoxLeavesTheBoxAsItIs) {
    // A faded line whose marker, too faint to count, reaches far past
    // librsvg's box: the group is first drawn whole on the drawing's own
    // handle to see how far it goes, then on the box alone.
    const std::string text = svg(R"~(width="200" height="100" viewBox="0 0 200 100")~", R"~(
        <marker id="m" markerWidth="100" markerHeight="10" refX="0" refY="5" markerUnits="userSpaceOnUse"
                overflow="visible"><rect width="40" height="10" fill="#000" fill-opacity="0.03"/></marker>
        <g transform="translate(10 10)"><g id="g" opacity="0.9">
          <line x1="40" y1="30" x2="80" y2="30" stroke="#000" stroke-width="2" marker-end="url(#m)"/></g></g>)~");
    auto tree = raster::parse_svg_tree(text);
    ASSERT_TRUE(tree) << tree.error();
    auto raster = raster::render_group_cropped(*tree, "g", 1.0f);
    ASSERT_TRUE(raster) << raster.error();
    EXPECT_FLOAT_EQ(raster->visible.left, 50.0f);
    EXPECT_FLOAT_EQ(raster->visible.top, 39.0f);
    EXPECT_FLOAT_EQ(raster->visible.right, 90.0f);
    EXPECT_FLOAT_EQ(raster->visible.bottom, 41.0f);
}

TEST(GroupCropped, SinglePixelGivesAOnePixelVisibleBox) {
    const raster::SvgTree tree = fixture_tree("raster-groups.svg");
    struct Case {
        float scale;
        std::uint32_t side;
    };
    for (const Case c : {Case{1.0f, 1}, Case{4.0f, 4}, Case{0.5f, 1}}) {
        auto raster = raster::render_group_cropped(tree, "one-pixel", c.scale);
        ASSERT_TRUE(raster) << c.scale << ": " << raster.error();
        EXPECT_EQ(raster->pixmap.size(), (raster::PixelSize{c.side, c.side})) << c.scale;
        EXPECT_FLOAT_EQ(raster->origin.x, 20.0f);
        EXPECT_FLOAT_EQ(raster->origin.y, 30.0f);
        EXPECT_FLOAT_EQ(raster->visible.left, 20.0f);
        EXPECT_FLOAT_EQ(raster->visible.top, 30.0f);
        EXPECT_FLOAT_EQ(raster->visible.right, 20.0f + float(c.side) / c.scale) << c.scale;
        EXPECT_FLOAT_EQ(raster->visible.bottom, 30.0f + float(c.side) / c.scale) << c.scale;
    }
}

TEST(GroupCropped, BoxHoldsTheFilterRegion) {
    const raster::SvgTree tree = fixture_tree("raster-groups.svg");
    struct Case {
        const char* id;
        float left, top, right, bottom;  // the crop's edges, drawing units (scale 1: pixels)
        float visible_left_below;        // the blur shows left of the square's edge
    };
    // librsvg's box is the filter region around the square; the crop is that
    // box, or whole pixels from its corner where the blur reaches past it.
    for (const Case& c : {
             // The region is 118..142 (10 % of the square on each side); librsvg's
             // blur leaves faint pixels one pixel past each edge, as in the whole drawing.
             Case{"blurred", 117, 17, 143, 43, 120},
             // The region is 150..190 (half the square on each side); the blur ends inside it.
             Case{"wide-blurred", 150, 10, 190, 50, 157},
         }) {
        auto raster = raster::render_group_cropped(tree, c.id, 1.0f);
        ASSERT_TRUE(raster) << c.id << ": " << raster.error();
        save_png(raster->pixmap, fmt::format("raster-cropped-{}", c.id));
        EXPECT_FLOAT_EQ(raster->origin.x, c.left) << c.id;
        EXPECT_FLOAT_EQ(raster->origin.y, c.top) << c.id;
        EXPECT_FLOAT_EQ(raster->origin.x + raster->pixmap.width(), c.right) << c.id;
        EXPECT_FLOAT_EQ(raster->origin.y + raster->pixmap.height(), c.bottom) << c.id;
        EXPECT_LT(raster->visible.left, c.visible_left_below) << c.id;
    }
}

TEST(GroupCropped, BoxesThatMakeNoPixelMapAreToldApart) {
    const raster::SvgTree tree = fixture_tree("raster-groups.svg");
    struct Case {
        const char* id;
        float scale;
        const char* error;
    };
    for (const Case& c : {
             // No pixel at all.
             Case{"stroked", 0.0f, "Element 'stroked' has no visible area"},
             Case{"stroked", std::nanf(""), "Element 'stroked' has no visible area"},
             // Past cairo's side limit (with the margin the box is first seen with).
             Case{"stroked", 1e4f, "Element 'stroked' is too large to draw at this scale (140004 x 140004 pixels)"},
             // A side within cairo's limit, but more pixels in all than a group may ask for.
             Case{"one-pixel", 8193.0f, "Element 'one-pixel' is too large to draw at this scale (8197 x 8197 pixels)"},
         }) {
        EXPECT_EQ(raster::render_group_cropped(tree, c.id, c.scale).error(), c.error) << c.id << " at " << c.scale;
    }
}

TEST(GroupRenders, HugeDrawingUsesTheRequestedScale) {
    const std::string text = svg(R"~(width="1e9" height="1e9")~",
                                 R"svg(<g id="far" transform="translate(5e8 5e8)"><rect width="1e8" height="1e8" fill="red"/></g>)svg");
    auto tree = raster::parse_svg_tree(text);
    ASSERT_TRUE(tree);
    auto window = raster::render_group_at_window_scale(*tree, "far", 100, 100);
    ASSERT_TRUE(window) << window.error();
    EXPECT_TRUE(filled(*window, 50, 50, 60, 60, RED));
    EXPECT_EQ(at(*window, 49, 49), CLEAR);
    EXPECT_EQ(at(*window, 60, 60), CLEAR);

    auto cropped = raster::render_group_cropped(*tree, "far", 1e-6f);
    ASSERT_TRUE(cropped) << cropped.error();
    EXPECT_EQ(cropped->pixmap.size(), (raster::PixelSize{100, 100}));
    EXPECT_NEAR(cropped->origin.x, 5e8f, 1e3f);
    EXPECT_EQ(at(cropped->pixmap, 0, 0), RED);
}

TEST(GroupRenders, ThreadsShareOneTree) {
    const raster::SvgTree tree = fixture_tree("raster-ancestors.svg");
    std::vector<std::thread> threads;
    std::atomic<int> failures = 0;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                auto plain = raster::render_group_at_window_scale(tree, "plain", 100, 100);
                auto faded = raster::render_group_cropped(tree, "faded-parent", 1.0f);
                if (!plain || !faded || at(*plain, 15, 25) != RED) ++failures;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);
}

TEST(GroupCropped, GroupsOutsideTheCanvasKeepTheirLook) {
    // Glyph sets are often kept outside the visible drawing; a group there with
    // opacity, a mask or a filter must look as it does inside, whatever the
    // viewBox mapping. `parked` is `inside` moved by (0, 300) user units.
    const char* parts = R"~(
        <mask id="half"><rect x="-1000" y="-1000" width="3000" height="3000" fill="#808080"/></mask>
        <g id="inside" transform="translate(60 60)" opacity="0.5">
          <rect width="8" height="8" fill="red"/><rect x="8" width="8" height="8" fill="blue" mask="url(#half)"/></g>
        <g id="parked" transform="translate(60 360)" opacity="0.5">
          <rect width="8" height="8" fill="red"/><rect x="8" width="8" height="8" fill="blue" mask="url(#half)"/></g>)~";
    struct Case {
        const char* aspect;
        float scale_y;  // canvas units per user unit down the page
    };
    for (const Case& c : {Case{"", 1}, Case{"none", 1}, Case{"xMinYMax slice", 2}, Case{"xMaxYMin meet", 1}}) {
        const std::string aspect = *c.aspect ? fmt::format(R"~( preserveAspectRatio="{}")~", c.aspect) : "";
        auto tree =
            raster::parse_svg_tree(svg(fmt::format(R"~(width="200" height="100" viewBox="50 50 100 100"{})~", aspect), parts));
        ASSERT_TRUE(tree) << tree.error();
        auto inside = raster::render_group_cropped(*tree, "inside", 2.0f);
        auto parked = raster::render_group_cropped(*tree, "parked", 2.0f);
        ASSERT_TRUE(inside) << c.aspect << ": " << inside.error();
        ASSERT_TRUE(parked) << c.aspect << ": " << parked.error();
        EXPECT_NEAR(parked->origin.x, inside->origin.x, 1e-3) << c.aspect;
        EXPECT_NEAR(parked->origin.y, inside->origin.y + 300 * c.scale_y, 1e-3) << c.aspect;
        ASSERT_EQ(parked->pixmap.size(), inside->pixmap.size()) << c.aspect;
        EXPECT_TRUE(std::ranges::equal(parked->pixmap.data(), inside->pixmap.data())) << c.aspect;
        EXPECT_NEAR(at(parked->pixmap, 2, 2).a, 128, 1) << c.aspect;
    }
}
