// The face's geometry as librsvg sees it, in the drawing's viewBox units: where
// the markers are, how the glyphs line up, where the plate and the bolts lie.

#include "builtin_face/builtin_face.hpp"

#include <cairo.h>
#include <gtest/gtest.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

namespace {

using horavelle_windows::builtin_face::BUILTIN_FACE_SVG;

constexpr double view_x = 73.194;
constexpr double view_y = 81.982;
constexpr double view_w = 398.501;
constexpr double view_h = 247.428;
constexpr double view_bottom = view_y + view_h;

struct Box {
    double left, top, right, bottom;
    double cx() const { return (left + right) / 2; }
    double cy() const { return (top + bottom) / 2; }
};

class FaceRender : public ::testing::Test {
protected:
    void SetUp() override {
        GError* error = nullptr;
        handle_ = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(BUILTIN_FACE_SVG.data()),
                                            BUILTIN_FACE_SVG.size(), &error);
        ASSERT_NE(handle_, nullptr) << (error ? error->message : "");
    }
    void TearDown() override {
        if (handle_ != nullptr) g_object_unref(handle_);
    }

    // The box of an element in drawing units; ink includes strokes and filters.
    std::optional<Box> box(const std::string& id, bool ink) const {
        // A viewport of one pixel per unit, shifted so pixels read as drawing units.
        const RsvgRectangle viewport{0, 0, view_w, view_h};
        RsvgRectangle ink_rect{}, logical_rect{};
        GError* error = nullptr;
        if (!rsvg_handle_get_geometry_for_layer(handle_, ("#" + id).c_str(), &viewport, &ink_rect, &logical_rect,
                                                &error)) {
            if (error) g_error_free(error);
            return std::nullopt;
        }
        const RsvgRectangle& r = ink ? ink_rect : logical_rect;
        if (r.width <= 0 || r.height <= 0) return std::nullopt;
        return Box{r.x + view_x, r.y + view_y, r.x + r.width + view_x, r.y + r.height + view_y};
    }

    RsvgHandle* handle_ = nullptr;
};

TEST_F(FaceRender, MarkerCentresAreTheSpritePositions) {
    struct Case {
        const char* id;
        double x, y;
    };
    const Case cases[] = {
        {"hour_bit32_at", 125.183, 133.921},          {"hour_bit1_at", 419.755, 133.921},
        {"minute_bit8_at", 243.012, 205.971},         {"second_bit32_at", 125.133, 277.471},
        {"second_bit1_at", 419.705, 277.471},         {"hour_bit4_compact_at", 301.926, 170.371},
        {"minute_bit2_compact_at", 360.841, 235.371}, {"glass_plate_at", 272.444, 205.696},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto b = box(c.id, false);
        ASSERT_TRUE(b.has_value());
        EXPECT_NEAR(b->cx(), c.x, 5e-3);
        EXPECT_NEAR(b->cy(), c.y, 5e-3);
    }
}

TEST_F(FaceRender, GlyphsAreConcentricAndOutOfSight) {
    // The glyph renderer centres each glyph horizontally by its own box and all
    // glyphs of a set vertically by the set's common middle, so concentric glyphs
    // of one set land exactly on their marker.
    for (const auto& [set, x, y] : {std::tuple{"bit", 0.0, 600.0}, std::tuple{"plate", 272.444, 1000.0}}) {
        std::optional<Box> first;
        for (int digit = 0; digit <= 9; ++digit) {
            const std::string id = std::string(set) + "_" + std::to_string(digit);
            SCOPED_TRACE(id);
            const auto b = box(id, true);
            ASSERT_TRUE(b.has_value());
            EXPECT_GT(b->top, view_bottom);
            EXPECT_NEAR(b->cy(), y, 0.05);
            if (std::string_view(set) == "plate") {
                EXPECT_NEAR(b->cx(), x, 0.05);
            }
            if (!first) first = b;
            EXPECT_NEAR(b->cy() - first->cy(), 0.0, 0.05);
        }
    }
    // A lit bead covers its unlit one: same middle, its glow at most a little wider.
    const auto off = box("bit_0", true), on = box("bit_1", true);
    ASSERT_TRUE(off && on);
    EXPECT_NEAR(on->cx() - 60.0, off->cx(), 0.05);
    EXPECT_LE(on->right - on->left, (off->right - off->left) * 1.3);
}

TEST_F(FaceRender, PlateCoversEveryBeadAndTheBoltsSitInItsCorners) {
    const auto plate = box("plate_0", false);
    const auto glass = box("glass", true);
    const auto bead = box("bit_0", true);
    ASSERT_TRUE(plate && glass && bead);
    const double shift = 1000.0 - 205.696;  // plate_0 stands below the drawing
    const double bead_radius = (bead->right - bead->left) / 2;
    EXPECT_LT(plate->left, 125.133 - bead_radius);
    EXPECT_GT(plate->right, 419.755 + bead_radius);
    EXPECT_LT(plate->top - shift, 133.921 - bead_radius);
    EXPECT_GT(plate->bottom - shift, 277.471 + bead_radius);
    // Bolts inside the plate's outline, and the whole clock inside the drawing.
    EXPECT_GT(glass->left, plate->left);
    EXPECT_LT(glass->right, plate->right);
    EXPECT_GT(glass->top, plate->top - shift);
    EXPECT_LT(glass->bottom, plate->bottom - shift);
    EXPECT_GE(plate->left, view_x);
    EXPECT_LE(plate->right, view_x + view_w);
    EXPECT_GE(plate->top - shift, view_y);
    EXPECT_LE(plate->bottom - shift, view_bottom);
}

}  // namespace
