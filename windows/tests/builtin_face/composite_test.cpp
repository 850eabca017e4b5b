// The clock composed the way the renderer composes it: the background drawing
// without the moving and hidden parts, fitted into the clock's box, then every
// visible sprite's glyph centred on its marker (the glyph set's common middle
// vertically). Writes the picture to the test output folder for looking at.

#include "builtin_face/builtin_face.hpp"
#include "horavelle_core/metadata/parser.hpp"
#include "horavelle_core/metadata/rules.hpp"
#include "horavelle_core/svg/processor.hpp"
#include "horavelle_core/svg/raster.hpp"
#include "horavelle_core/svg/recolor.hpp"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <map>
#include <set>
#include <string>

namespace {

using namespace horavelle_core;
using settings::OptionValue;
using settings::Rgb;
namespace raster = svg::raster;
namespace parser = metadata::parser;
using horavelle_windows::builtin_face::BUILTIN_FACE_OPTIONS;
using horavelle_windows::builtin_face::BUILTIN_FACE_SVG;

constexpr std::uint32_t window_w = 1280, window_h = 720;

// compose fills this in step by step. If it returns early, scale may still be 0, and colour_at
// then reads the same pixel for every point.
struct Picture {
    raster::Pixmap pixmap;
    float scale = 0;          // pixels per drawing unit
    float off_x = 0, off_y = 0;  // the fitted drawing's corner in the window

    // The window pixel of a point given in the drawing's viewBox units.
    std::array<int, 3> colour_at(float x, float y) const {
        // Takes off the viewBox origin, scales, then adds the corner. At the default size the
        // scale is about 2.619 and the corner about (118, 36), so the marker at (125.183, 133.921)
        // lands near pixel (254, 172). The cast drops the fraction and needs a result that is not
        // negative, so points must lie inside the window.
        const auto px = static_cast<std::uint32_t>((x - 73.194f) * scale + off_x);
        const auto py = static_cast<std::uint32_t>((y - 81.982f) * scale + off_y);
        const auto p = pixmap.pixel(px, py);
        return {p[0], p[1], p[2]};
    }
};

// Adapts the raster library's marker search to the callback type parse_metadata takes. An error is
// passed on as it is.
parser::MarkerLocator raster_markers() {
    return [](std::string_view svg, std::span<const std::string> ids)
               -> std::expected<std::vector<std::optional<parser::Point>>, std::string> {
        auto located = raster::locate_markers(svg, ids);
        if (!located) return std::unexpected(located.error());
        std::vector<std::optional<parser::Point>> points;
        // A marker that was not found keeps its place as nullopt, so results still pair with the
        // ids by index.
        for (const auto& p : *located) points.push_back(p ? std::optional(parser::Point{p->x, p->y}) : std::nullopt);
        return points;
    };
}

void write_png(const raster::Pixmap& pixmap, const std::string& path) {
    // cairo keeps premultiplied pixels as native-endian 0xAARRGGBB words.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(pixmap.width()), int(pixmap.height()));
    unsigned char* out = cairo_image_surface_get_data(surface);
    // A cairo row may be longer than width * 4 bytes, so rows are stepped by the stride.
    const int stride = cairo_image_surface_get_stride(surface);
    for (std::uint32_t y = 0; y < pixmap.height(); ++y) {
        for (std::uint32_t x = 0; x < pixmap.width(); ++x) {
            const auto p = pixmap.pixel(x, y);
            // Opaque red (255, 0, 0, 255) becomes 0xFFFF0000. Copying the whole word keeps the
            // byte order right on either endianness.
            const std::uint32_t word = (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[0]) << 16) |
                                       (std::uint32_t(p[1]) << 8) | std::uint32_t(p[2]);
            std::memcpy(out + y * stride + x * 4, &word, 4);
        }
    }
    // The pixels were written behind cairo's back; it has to be told before it reads the surface
    // again.
    cairo_surface_mark_dirty(surface);
    cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
}

// Failures are recorded with EXPECT and followed by a plain return, because the ASSERT macros only
// work in functions returning void. Callers then get a partly filled Picture and their own checks
// fail too.
Picture compose(const settings::SettingsMap& settings, const TimeOfDay& time, const std::string& name) {
    Picture picture{*raster::Pixmap::create(window_w, window_h)};
    auto face = parser::parse_metadata(BUILTIN_FACE_SVG, settings, raster_markers());
    EXPECT_TRUE(face.has_value()) << face.error();
    if (!face) return picture;

    const auto lists = metadata::rules::build_hide_and_recolour_lists(
        face->rules, metadata::rules::evaluate_formula_items(face->rules, time));
    // Recolouring comes first, since both the background and the glyph tree below are made from
    // this markup.
    const auto face_svg = svg::recolor::recolour_svg(BUILTIN_FACE_SVG, lists.recolour);
    EXPECT_TRUE(face_svg.has_value());
    if (!face_svg) return picture;

    // Everything the background must not show: each sprite's own id, the glyphs of its set and its
    // marker dot. Sprites sharing a set add the same glyph ids again, so the list holds
    // duplicates.
    std::vector<std::string> strip;
    for (const auto& element : face->elements) {
        // Relies on every element being a sprite with glyphs. std::get throws for any other kind
        // of transform.
        const auto& glyphs = *std::get<parser::Sprite>(element.transform).glyphs;
        strip.push_back(element.id);
        for (auto& id : svg::processor::glyph_ids(glyphs.prefix)) strip.push_back(id);
        strip.push_back(glyphs.marker);
    }
    // Hidden ids need not belong to sprites: the glass group with its bolts is part of the
    // background and goes away here.
    strip.insert(strip.end(), lists.hidden_ids.begin(), lists.hidden_ids.end());
    const auto background = svg::processor::strip_elements_by_id(*face_svg, strip);
    EXPECT_TRUE(background.has_value());
    if (!background) return picture;

    const Rgb clear = face->background.value_or(Rgb{});
    picture.pixmap.fill(clear.r, clear.g, clear.b, 255);
    // With the default size the factor is 0.9, which gives a box of 1152 by 648 pixels in the 1280
    // by 720 window.
    const float factor = metadata::rules::size_factor(*face, time).value_or(0.9f);
    const auto box_w = static_cast<std::uint32_t>(std::lround(window_w * factor));
    const auto box_h = static_cast<std::uint32_t>(std::lround(window_h * factor));
    const raster::Pixmap back = raster::render_svg_to_fit(*background, box_w, box_h);
    // Centres by the rendered size, not the box: the drawing is narrower in shape than the window,
    // so it fills the box's height but not its width.
    picture.off_x = (float(window_w) - float(back.width())) / 2;
    picture.off_y = (float(window_h) - float(back.height())) / 2;
    raster::draw_pixmap(picture.pixmap, back, raster::Transform::translate(picture.off_x, picture.off_y));

    // Parsed from the recoloured drawing and not from the background, where the glyphs have been
    // stripped.
    auto tree = raster::parse_svg_tree(*face_svg);
    EXPECT_TRUE(tree.has_value());
    if (!tree) return picture;
    // The smaller ratio is the one that fits: 1152 / 398.501 is about 2.891 and 648 / 247.428
    // about 2.619, so height decides. Glyphs must use the same scale as the background or they
    // would miss their places.
    picture.scale = std::min(float(box_w) / tree->width(), float(box_h) / tree->height());

    // Each set's common vertical middle, as the glyph sets compute it.
    std::map<std::string, std::vector<raster::GroupRaster>> sets;
    std::map<std::string, float> centre_y;
    // A sprite using another prefix needs its set added here; the look-up below would otherwise
    // create an empty set and index into it.
    for (const char* prefix : {"bit", "plate"}) {
        // Infinite start values let the first glyph set both bounds.
        float top = INFINITY, bottom = -INFINITY;
        for (int digit = 0; digit <= 9; ++digit) {
            auto glyph = raster::render_group_cropped(*tree, std::string(prefix) + "_" + std::to_string(digit),
                                                      picture.scale);
            EXPECT_TRUE(glyph.has_value()) << glyph.error();
            if (!glyph) return picture;
            top = std::min(top, glyph->visible.top);
            bottom = std::max(bottom, glyph->visible.bottom);
            sets[prefix].push_back(std::move(*glyph));
        }
        // One middle for all ten glyphs keeps a sprite from moving up or down when its value
        // changes.
        centre_y[prefix] = (top + bottom) / 2;
    }
    const std::set<std::string> hidden(lists.hidden_ids.begin(), lists.hidden_ids.end());
    for (const auto& element : face->elements) {
        if (hidden.contains(element.id)) continue;
        const auto& sprite = std::get<parser::Sprite>(element.transform);
        const auto& placement = *sprite.glyphs;
        const auto& set = sets[placement.prefix];
        // Clamps the value to the set: below 0 gives the first glyph, above 9 the last, and a
        // fraction is cut off. A bead's 1 picks bit_1, the plate's constant 0 picks plate_0.
        const auto index = std::min<std::size_t>(
            set.size() - 1, static_cast<std::size_t>(std::max(0.0f, metadata::formula::evaluate_number(sprite.value_expr, time))));
        const auto& g = set[index];
        // Moves the middle of the glyph's visible part onto the marker; origin then leads from the
        // glyph's place to its pixmap's corner. With visible 10 to 30, marker 200 and origin 5
        // this is -20 + 200 + 5 = 185 drawing units. Rounding to whole pixels avoids resampling
        // the glyph.
        const float x = std::round((-0.5f * (g.visible.left + g.visible.right) + placement.position->x + g.origin.x) *
                                       picture.scale + picture.off_x);
        const float y = std::round((placement.position->y - centre_y[placement.prefix] + g.origin.y) * picture.scale +
                                   picture.off_y);
        // Element order is paint order, so a later sprite covers an earlier one.
        raster::draw_pixmap(picture.pixmap, g.pixmap, raster::Transform::translate(x, y));
    }
    write_png(picture.pixmap, std::string(HORAVELLE_TEST_OUTPUT) + "/" + name + ".png");
    return picture;
}

// Stores only the given values as if the user had saved them; the option table supplies the rest.
settings::SettingsMap settings_with(std::initializer_list<std::pair<std::string_view, OptionValue>> values) {
    settings::SettingsMap saved;
    for (const auto& [key, value] : values) saved.insert(key, value);
    return settings::fill_setting_defaults(std::move(saved), BUILTIN_FACE_OPTIONS);
}

bool is_lit(const std::array<int, 3>& c, const Rgb& bead) {
    // The lit body is a shade of the bead colour: its strongest channel leads.
    const int strongest = std::max({bead.r, bead.g, bead.b});
    // On a tie red wins over green and green over blue. For the bead 20 60 ff the strongest is
    // blue, so channel 2 is tested.
    const int channel = strongest == bead.r ? 0 : strongest == bead.g ? 1 : 2;
    // The modulo steps reach the two other channels: from 2 they are 0 and 1. A lead of more than
    // 60 over both is needed, so greys never count as lit.
    return c[channel] > 90 && c[channel] > c[(channel + 1) % 3] + 60 && c[channel] > c[(channel + 2) % 3] + 60;
}

// The channels must be close together, with blue allowed to stray further than green. The sum
// keeps plain black, the default background, from passing as an unlit bead.
bool is_grey(const std::array<int, 3>& c) {
    return std::abs(c[0] - c[1]) < 25 && std::abs(c[0] - c[2]) < 35 && c[0] + c[1] + c[2] > 60;
}

// Marker centres in drawing units, paired by index with the weights below and with the characters
// of the bit strings.
constexpr float hour_minute_xs[] = {125.183f, 184.097f, 243.012f, 301.926f, 360.841f, 419.755f};
constexpr int weights[] = {32, 16, 8, 4, 2, 1};

TEST(FaceComposite, DefaultLookAtTwelveThirtyFour) {
    const Rgb red{255, 0, 0};
    const auto picture = compose(settings_with({}), TimeOfDay{12, 34, 56, 0}, "builtin_face_default");
    // hour 001100, minute 100010, second 111000 (weights 32 to 1)
    const std::map<float, std::string> rows{{133.921f, "001100"}, {205.971f, "100010"}, {277.471f, "111000"}};
    for (const auto& [y, bits] : rows) {
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(testing::Message() << "row " << y << " weight " << weights[i]);
            // Samples 3 units right of and 5 below the marker, about 8 and 13 pixels at this size.
            // The second row's markers stand 0.05 units further left, a fraction of a pixel, so
            // one list of x values serves all rows.
            const auto c = picture.colour_at(hour_minute_xs[i] + 3, y + 5);
            EXPECT_TRUE(bits[i] == '1' ? is_lit(c, red) : is_grey(c)) << c[0] << "," << c[1] << "," << c[2];
        }
    }
    // No glass by default: the bolts' corners stay the background colour.
    EXPECT_EQ(picture.colour_at(91.444f, 99.696f), (std::array<int, 3>{0, 0, 0}));
}

// Turning seconds off swaps in the compact rows, so the y values differ from those of the default
// look.
TEST(FaceComposite, CompactRowsGlassAndBeadColour) {
    const Rgb blue{0x20, 0x60, 0xff};
    const auto picture = compose(settings_with({{"seconds", OptionValue::boolean(false)},
                                                {"glass", OptionValue::boolean(true)},
                                                {"color", OptionValue::color(blue)},
                                                {"backgroundcolor", OptionValue::color(Rgb{0x1d, 0x2b, 0x3a})}}),
                                 TimeOfDay{7, 45, 0, 0}, "builtin_face_compact_glass");
    // hour 000111, minute 101101 in the compact rows; the full rows' places stay empty.
    const std::map<float, std::string> rows{{170.371f, "000111"}, {235.371f, "101101"}};
    for (const auto& [y, bits] : rows) {
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(testing::Message() << "row " << y << " weight " << weights[i]);
            const auto c = picture.colour_at(hour_minute_xs[i] + 3, y + 5);
            EXPECT_TRUE(bits[i] == '1' ? is_lit(c, blue) : is_grey(c)) << c[0] << "," << c[1] << "," << c[2];
        }
    }
    // A bolt head at each corner of the plate.
    for (auto [x, y] : {std::pair{91.444f, 99.696f}, {453.444f, 99.696f}, {91.444f, 311.696f}, {453.444f, 311.696f}}) {
        const auto c = picture.colour_at(x - 2, y - 2);
        // The background alone sums to 29 + 43 + 58 = 130, so only something brighter drawn there
        // can pass 300.
        EXPECT_GT(c[0] + c[1] + c[2], 300) << x << "," << y;
    }
    // Between the rows the glass lightens the background a little.
    const auto glass = picture.colour_at(272.444f, 205.696f);
    // Red must lie between 30 and 88. Even pure white at the plate's opacity of 0.219 over 29
    // would give only about 78.
    EXPECT_GT(glass[0], 0x1d);
    EXPECT_LT(glass[0], 0x1d + 60);
}

}  // namespace
