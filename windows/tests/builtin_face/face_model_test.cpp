// The face as the clock reads it: its metadata parsed with the option table's
// defaults, its sprites evaluated at times of day, its rules applied.

#include "builtin_face/builtin_face.hpp"
#include "horavelle_core/metadata/parser.hpp"
#include "horavelle_core/metadata/rules.hpp"
#include "horavelle_core/svg/raster.hpp"
#include "horavelle_core/svg/recolor.hpp"
#include "support/log_capture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace {

using namespace horavelle_core::metadata;
using horavelle_core::TimeOfDay;
using horavelle_core::settings::OptionValue;
using horavelle_core::settings::Rgb;
using horavelle_core::settings::SettingsMap;
using horavelle_windows::builtin_face::BUILTIN_FACE_OPTIONS;
using horavelle_windows::builtin_face::BUILTIN_FACE_SVG;

// The renderer's own marker look-up.
parser::MarkerLocator raster_markers() {
    return [](std::string_view svg, std::span<const std::string> ids)
               -> std::expected<std::vector<std::optional<parser::Point>>, std::string> {
        auto located = horavelle_core::svg::raster::locate_markers(svg, ids);
        if (!located) return std::unexpected(located.error());
        std::vector<std::optional<parser::Point>> points;
        for (const auto& point : *located) {
            // Missing markers stay in the list as nullopt; leaving them out would shift the later
            // points to the wrong ids.
            points.push_back(point ? std::optional(parser::Point{point->x, point->y}) : std::nullopt);
        }
        return points;
    };
}

// The given values count as saved settings; every other option takes the table's default, so an
// empty list gives the default face.
SettingsMap settings_with(std::initializer_list<std::pair<std::string_view, OptionValue>> overrides) {
    SettingsMap saved;
    for (const auto& [key, value] : overrides) saved.insert(key, value);
    return horavelle_core::settings::fill_setting_defaults(std::move(saved), BUILTIN_FACE_OPTIONS);
}

// A parse error is recorded as a failure and an empty face is returned, so the caller runs on and
// its checks on counts fail instead of reading a missing value.
parser::FaceMetadata parse_face(const SettingsMap& settings) {
    auto face = parser::parse_metadata(BUILTIN_FACE_SVG, settings, raster_markers());
    EXPECT_TRUE(face.has_value()) << face.error();
    return face ? std::move(*face) : parser::FaceMetadata{};
}

TEST(FaceModel, ParsesWithoutWarningsIntoSpritesAndRules) {
    // The capture has to exist before parsing starts, or warnings logged meanwhile would be
    // missed.
    horavelle_test::LogCapture log;
    const auto face = parse_face(settings_with({}));
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(log.texts().empty()) << log.texts().front();

    // 18 sprites for the full rows, 12 for the compact ones and the plate. Hidden sprites are
    // counted too, since hiding is done later by the rules.
    ASSERT_EQ(face.elements.size(), 31u);
    // Three show rules and one tint; the options and the size attribute do not count as rules.
    ASSERT_EQ(face.rules.size(), 4u);
    EXPECT_EQ(face.background, (Rgb{0, 0, 0}));
    EXPECT_EQ(rules::size_factor(face, TimeOfDay{}), 0.9f);
    // Only the sprites follow the time. The tests below may therefore evaluate the rules at any
    // time of day.
    EXPECT_FALSE(rules::depends_on_time(face));

    for (const auto& element : face.elements) {
        SCOPED_TRACE(element.id);
        const auto* sprite = std::get_if<parser::Sprite>(&element.transform);
        ASSERT_NE(sprite, nullptr);
        ASSERT_TRUE(sprite->glyphs.has_value());
        EXPECT_EQ(sprite->glyphs->marker, element.id + "_at");
        ASSERT_TRUE(sprite->glyphs->position.has_value());
        // The expected canvas position is 272.444 - 73.194 = 199.25 across and 205.696 - 81.982 =
        // 123.714 down.
        if (element.id == "glass_plate") {
            EXPECT_EQ(sprite->glyphs->prefix, "plate");
            EXPECT_FALSE(sprite->glyphs->fade.has_value());
            // The plate's marker, in canvas units: the viewBox starts at (73.194, 81.982).
            EXPECT_NEAR(sprite->glyphs->position->x, 272.444f - 73.194f, 5e-3f);
            EXPECT_NEAR(sprite->glyphs->position->y, 205.696f - 81.982f, 5e-3f);
        } else {
            EXPECT_EQ(sprite->glyphs->prefix, "bit");
            EXPECT_EQ(sprite->glyphs->fade, parser::FadeDuration{300});
        }
    }
    // The plate comes last, so it is drawn over the beads.
    EXPECT_EQ(face.elements.back().id, "glass_plate");
}

struct LitCase {
    TimeOfDay time;
    std::set<std::string> lit;  // among the full rows
};

// The expected sets are the binary digits of each number: 34 is 32 + 2, 56 is 32 + 16 + 8, and
// hour 23 reads as 11, which is 8 + 2 + 1.
TEST(FaceModel, SpritesLightTheBitsOfTheTime) {
    // One parse serves all cases, because the sprites keep their formulas and take the time only
    // when evaluated.
    const auto face = parse_face(settings_with({}));
    const LitCase cases[] = {
        {{12, 34, 56, 0}, {"hour_bit8", "hour_bit4", "minute_bit32", "minute_bit2", "second_bit32", "second_bit16",
                           "second_bit8"}},
        // The hour row shows the 12-hour hour: midnight reads as 12.
        {{0, 34, 56, 0}, {"hour_bit8", "hour_bit4", "minute_bit32", "minute_bit2", "second_bit32", "second_bit16",
                          "second_bit8"}},
        {{1, 0, 0, 0}, {"hour_bit1"}},
        {{23, 59, 59, 999}, {"hour_bit8", "hour_bit2", "hour_bit1", "minute_bit32", "minute_bit16", "minute_bit8",
                             "minute_bit2", "minute_bit1", "second_bit32", "second_bit16", "second_bit8",
                             "second_bit2", "second_bit1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time.hour << ":" << c.time.minute << ":" << c.time.second);
        for (const auto& element : face.elements) {
            if (element.id == "glass_plate") continue;
            const auto& sprite = std::get<parser::Sprite>(element.transform);
            const float value = formula::evaluate_number(sprite.value_expr, c.time);
            std::string row_id = element.id;
            // Cuts the eight characters of "_compact", so hour_bit8_compact is checked against
            // hour_bit8 and both layouts must agree.
            if (row_id.ends_with("_compact")) row_id.resize(row_id.size() - 8);
            // The comparison is exact, so a formula that kept the fraction would fail: 34 / 16 is
            // 2.125, and % 2 would leave 0.125 instead of 0.
            EXPECT_EQ(value, c.lit.contains(row_id) ? 1.0f : 0.0f) << element.id;
        }
    }
}

// The order is that of the names in the drawing's show rule, by unit and then by rising weight,
// because the hidden ids are compared in order.
std::vector<std::string> compact_ids() {
    std::vector<std::string> ids;
    for (const char* unit : {"hour", "minute"}) {
        for (int w : {1, 2, 4, 8, 16, 32}) ids.push_back(std::string(unit) + "_bit" + std::to_string(w) + "_compact");
    }
    return ids;
}

std::vector<std::string> full_row_ids() {
    std::vector<std::string> ids;
    for (const char* unit : {"hour", "minute", "second"}) {
        for (int w : {1, 2, 4, 8, 16, 32}) ids.push_back(std::string(unit) + "_bit" + std::to_string(w));
    }
    return ids;
}

TEST(FaceModel, OptionsHideTheGlassAndSwapTheRows) {
    struct Case {
        bool seconds, glass;
        std::vector<std::string> hidden;
    };
    // Takes the first list by value, so it can be extended without touching the caller's.
    auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The glass ids come first because the glass rule stands before the rules for the rows.
    // Exactly one layout is hidden in each case, whatever the glass does.
    const Case cases[] = {
        {true, false, join({"glass", "glass_plate"}, compact_ids())},
        {true, true, compact_ids()},
        {false, false, join({"glass", "glass_plate"}, full_row_ids())},
        {false, true, full_row_ids()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "seconds " << c.seconds << ", glass " << c.glass);
        const auto face =
            parse_face(settings_with({{"seconds", OptionValue::boolean(c.seconds)}, {"glass", OptionValue::boolean(c.glass)}}));
        const auto values = rules::evaluate_formula_items(face.rules, TimeOfDay{10, 0, 0, 0});
        const auto lists = rules::build_hide_and_recolour_lists(face.rules, values);
        EXPECT_EQ(lists.hidden_ids, c.hidden);
    }
}

TEST(FaceModel, BeadColourShiftsOnlyTheLitBeadsGradient) {
    const auto face = parse_face(settings_with({{"color", OptionValue::color(Rgb{0, 0x40, 0xff})}}));
    const auto values = rules::evaluate_formula_items(face.rules, TimeOfDay{});
    const auto lists = rules::build_hide_and_recolour_lists(face.rules, values);
    // The drawing has a single tint rule, hence a single entry.
    ASSERT_EQ(lists.recolour.size(), 1u);
    const auto recoloured = horavelle_core::svg::recolor::recolour_svg(BUILTIN_FACE_SVG, lists.recolour);
    ASSERT_TRUE(recoloured.has_value()) << recoloured.error();

    // Only the two stop colours of the lit bead change; every other byte stays.
    const std::string_view before = BUILTIN_FACE_SVG;
    const std::string& after = *recoloured;
    // A colour is replaced by another of the same seven characters. Equal length is what allows
    // the two texts to be compared byte by byte below.
    ASSERT_EQ(before.size(), after.size());
    std::vector<std::string> changed;
    for (std::size_t i = 0; i < before.size();) {
        if (before[i] == after[i]) {
            ++i;
            continue;
        }
        // The first differing byte may lie anywhere inside a colour, so the search goes back to
        // its '#'. If #FF0000 became #F04000, the difference is found at the third character, yet
        // both colours are taken whole.
        const std::size_t start = before.rfind('#', i);
        changed.push_back(std::string(before.substr(start, 7)) + " -> " + after.substr(start, 7));
        // Jumps past the whole colour, so that several differing digits count as one change.
        i = start + 7;
    }
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_TRUE(changed[0].starts_with("#FF0000 -> ")) << changed[0];

    // The default colour changes nothing at all.
    const auto red_face = parse_face(settings_with({}));
    const auto red_lists =
        rules::build_hide_and_recolour_lists(red_face.rules, rules::evaluate_formula_items(red_face.rules, TimeOfDay{}));
    const auto unchanged = horavelle_core::svg::recolor::recolour_svg(BUILTIN_FACE_SVG, red_lists.recolour);
    ASSERT_TRUE(unchanged.has_value());
    // Red is both the tint's starting colour and the option's default, so the result must equal
    // the drawing byte for byte.
    EXPECT_EQ(*unchanged, BUILTIN_FACE_SVG);
}

}  // namespace
