/*
 * Pins the constants that the built-in face publishes: its name, version, notice and option table.
 * The table is compared entry by entry with a hand-written copy, so a changed key, label, default,
 * range or order fails here. The same table is then passed to the settings code with an empty map,
 * to check that its defaults alone give a full set of settings. A deliberate change to the face's
 * options has to be repeated in these expectations.
 */
#include "builtin_face/builtin_face.hpp"

#include <gtest/gtest.h>

namespace {

using namespace horavelle_windows::builtin_face;
using horavelle_core::settings::OptionValue;
using horavelle_core::settings::Rgb;

TEST(BuiltinFaceNames, NameVersionAndNotice) {
    EXPECT_EQ(BUILTIN_FACE_NAME, "Pellax");
    EXPECT_EQ(FACE_VERSION, "2.6.0-5");
    // The dialog gives the notice a single line.
    EXPECT_FALSE(FACE_LEGAL_NOTICE.empty());
    // Searching for either character finds a lone carriage return as well as a line feed; npos
    // means that neither occurs.
    EXPECT_EQ(FACE_LEGAL_NOTICE.find_first_of("\r\n"), std::string_view::npos);
}

// One expected table entry. The limits are compared for number options only, so the zeros in the
// other rows are placeholders that are not read.
struct ExpectedOption {
    std::string_view key;
    std::string_view label;
    OptionValue value;
    std::int32_t minimum;
    std::int32_t maximum;
};

TEST(BuiltinFaceOptions, TableInDialogOrder) {
    const ExpectedOption expected[] = {
        {"backgroundcolor", "Background color", OptionValue::color(Rgb{0, 0, 0}), 0, 0},
        {"seconds", "Seconds", OptionValue::boolean(true), 0, 0},
        {"glass", "Glass", OptionValue::boolean(false), 0, 0},
        {"color", "Bead color", OptionValue::color(Rgb{255, 0, 0}), 0, 0},
        {"size", "Size, %", OptionValue::number(90), 50, 100},
    };
    // Fatal, since the loop below indexes both tables by the same i and would run past the end of
    // a shorter option table.
    ASSERT_EQ(BUILTIN_FACE_OPTIONS.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].key);
        const auto& spec = BUILTIN_FACE_OPTIONS[i];
        EXPECT_EQ(spec.key, expected[i].key);
        EXPECT_EQ(spec.label, expected[i].label);
        EXPECT_EQ(spec.default_value, expected[i].value);
        EXPECT_EQ(spec.kind(), expected[i].value.kind());
        // Only a number option has a meaningful range, and the guard also ensures that as_number()
        // has a value to dereference.
        if (spec.kind() == OptionValue::Kind::Number) {
            EXPECT_EQ(spec.minimum, expected[i].minimum);
            EXPECT_EQ(spec.maximum, expected[i].maximum);
            // The default itself must be a value that the range allows: for size, 90 lies within
            // 50 to 100.
            EXPECT_GE(*spec.default_value.as_number(), spec.minimum);
            EXPECT_LE(*spec.default_value.as_number(), spec.maximum);
        }
    }
}

TEST(BuiltinFaceOptions, DefaultsFillAnEmptySettingsMap) {
    // With nothing saved and nothing on the command line the face starts with
    // seconds, without glass, red beads on black, at 90 % of the window.
    const auto settings = horavelle_core::settings::fill_setting_defaults({}, BUILTIN_FACE_OPTIONS);
    // One setting for each option and no extra keys; the checks below then read each of the five
    // by its own kind.
    EXPECT_EQ(settings.size(), 5u);
    EXPECT_EQ(settings.boolean("seconds"), true);
    EXPECT_EQ(settings.boolean("glass"), false);
    EXPECT_EQ(settings.color("color"), (Rgb{255, 0, 0}));
    EXPECT_EQ(settings.color("backgroundcolor"), (Rgb{0, 0, 0}));
    EXPECT_EQ(settings.number("size"), 90);
}

}  // namespace
