// The face through the renderer's own rasteriser: the markers and every glyph
// that the glyph sets draw.

#include "builtin_face/builtin_face.hpp"
#include "horavelle_core/svg/raster.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

namespace raster = horavelle_core::svg::raster;
using horavelle_windows::builtin_face::BUILTIN_FACE_SVG;

// Canvas units start at the drawing's top-left corner, the viewBox's (73.194, 81.982).
constexpr float canvas_x(float x) { return x - 73.194f; }
// The y axis only shifts and is not flipped: drawing y 133.921 becomes 51.939 on the canvas.
constexpr float canvas_y(float y) { return y - 81.982f; }

// Checks marker_point against known drawing positions. The rasteriser reports canvas units, so
// each expected position loses the viewBox origin first: hour_bit32_at at x 125.183 is expected at
// 51.989.
TEST(FaceRaster, MarkersResolveToTheirCentres) {
    auto tree = raster::parse_svg_tree(BUILTIN_FACE_SVG);
    ASSERT_TRUE(tree.has_value()) << tree.error();
    struct Case {
        const char* id;
        float x, y;
    };
    for (const auto& c : {Case{"hour_bit32_at", 125.183f, 133.921f}, Case{"second_bit1_at", 419.705f, 277.471f},
                          Case{"minute_bit16_compact_at", 184.097f, 235.371f},
                          Case{"glass_plate_at", 272.444f, 205.696f}}) {
        SCOPED_TRACE(c.id);
        const auto point = raster::marker_point(*tree, c.id);
        // A fatal check, because the next lines dereference the point.
        ASSERT_TRUE(point.has_value());
        EXPECT_NEAR(point->x, canvas_x(c.x), 5e-3);
        EXPECT_NEAR(point->y, canvas_y(c.y), 5e-3);
    }
}

TEST(FaceRaster, EveryGlyphRastersWithItsWholeArtwork) {
    auto tree = raster::parse_svg_tree(BUILTIN_FACE_SVG);
    ASSERT_TRUE(tree.has_value()) << tree.error();
    // 90 % of 1280 is 1152 pixels for the drawing's 398.501 units, about 2.89 pixels per unit.
    const float scale = 1152.0f / 398.501f;  // a 1280-pixel-wide window at 90 %
    for (const char* set : {"bit", "plate"}) {
        std::vector<std::string> ids;
        for (int digit = 0; digit <= 9; ++digit) ids.push_back(std::string(set) + "_" + std::to_string(digit));
        // All ten digits of a set go through one call, and entry i of the result is taken as the
        // glyph of ids[i].
        const auto glyphs = raster::render_groups_cropped(*tree, ids, scale);
        ASSERT_TRUE(glyphs.has_value()) << glyphs.error();
        for (std::size_t i = 0; i < ids.size(); ++i) {
            SCOPED_TRACE(ids[i]);
            const raster::GroupRaster& glyph = (*glyphs)[i];
            const auto alone = raster::render_group_cropped(*tree, ids[i], scale);
            ASSERT_TRUE(alone.has_value()) << alone.error();
            // Rendering a glyph with its set must give the same bytes as rendering it alone. The
            // comparison also fails when the two pixmaps differ in length.
            EXPECT_TRUE(std::ranges::equal(glyph.pixmap.data(), alone->pixmap.data()));
            // The visible box is in canvas units, not pixels: a plate is expected to be 240 high
            // here, while its pixmap at this scale needs about 694 rows.
            const float width = glyph.visible.right - glyph.visible.left;
            const float height = glyph.visible.bottom - glyph.visible.top;
            if (std::string_view(set) == "bit") {
                EXPECT_NEAR(width, 48.0f, 1.5f);
                EXPECT_NEAR(height, 48.0f, 1.5f);
            } else {
                // The translucent plate, not just its faintest parts.
                EXPECT_NEAR(width, 390.0f, 3.0f);
                EXPECT_NEAR(height, 240.0f, 3.0f);
                // The plate glyphs are drawn around y 1000, far below the viewBox, so their
                // expected middle on the canvas is 918.018.
                EXPECT_NEAR((glyph.visible.top + glyph.visible.bottom) / 2, canvas_y(1000.0f), 0.5f);
                EXPECT_NEAR((glyph.visible.left + glyph.visible.right) / 2, canvas_x(272.444f), 0.5f);
            }
        }
    }
}

}  // namespace
