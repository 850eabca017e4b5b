/*
 * Checks the settings dialog's layout as plain numbers, without opening a window. lay_out_dialog
 * takes the face's name, version, notice, option table and current settings, and returns
 * rectangles, texts and the initial focus. Each option kind has its own row type in a variant, so
 * std::get also checks that a row has the right kind and throws if it has not. The expected
 * coordinates depend on one another: a change to one row's height moves the rows below it, the
 * footer and the client size.
 */
#include "config_dialog/model/layout.hpp"
#include "face_table.hpp"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace horavelle_windows::config_dialog::model;
using horavelle_core::settings::HourFormat;
using horavelle_core::settings::OptionSpec;
using horavelle_core::settings::OptionValue;
using horavelle_core::settings::Rgb;
using horavelle_core::settings::SettingsMap;

using horavelle_dialog_test::face_table;

// Rows start at y 24. A labelled row has a 15-high label, a gap of 4 and a 23-high input, so the
// first one covers 24 to 66; with a gap of 7 the next starts at 73. A check box takes 17 plus 7,
// which gives 97 and 121 for the rows that follow.
TEST(DialogLayout, PlacesTheFaceRowsTopToBottom) {
    DialogLayout layout = lay_out_dialog("Pellax", "2.6.0-5", "Notice", face_table, {});
    EXPECT_EQ(layout.title, "Pellax Settings");
    ASSERT_EQ(layout.rows.size(), 5u);

    // Across, the margins of 24 leave 332 of the 380 units. The input ends at 124, and gaps of 7
    // put the buttons at 131 and 213.
    const auto& background = std::get<ColorRowLayout>(layout.rows[0]);
    EXPECT_EQ(background.label, "Background color:");
    EXPECT_EQ(background.label_rect, (Rect{24, 24, 332, 15}));
    EXPECT_EQ(background.input, (Rect{24, 43, 100, 23}));
    EXPECT_EQ(background.choose, (Rect{131, 43, 75, 23}));
    EXPECT_EQ(background.reset, (Rect{213, 43, 75, 23}));

    EXPECT_EQ(std::get<CheckBoxRowLayout>(layout.rows[1]).box, (Rect{24, 73, 332, 17}));
    EXPECT_EQ(std::get<CheckBoxRowLayout>(layout.rows[2]).box, (Rect{24, 97, 332, 17}));
    EXPECT_EQ(std::get<ColorRowLayout>(layout.rows[3]).label_rect.y, 121);
    EXPECT_EQ(std::get<ColorRowLayout>(layout.rows[3]).input.y, 140);

    const auto& size = std::get<NumberRowLayout>(layout.rows[4]);
    EXPECT_EQ(size.label, "Size, % (50 to 100):");
    EXPECT_EQ(size.label_rect.y, 170);
    EXPECT_EQ(size.input, (Rect{24, 189, 100, 23}));

    // The last input ends at 212; the row gap of 7 and another 24 put the footer at 243. The
    // version and notice lines are stacked without a gap and end at 273, and the bottom margin of
    // 24 makes the client 297 high. The buttons end at 356, the right margin.
    EXPECT_EQ(layout.footer.version.text, "Version 2.6.0-5");
    EXPECT_EQ(layout.footer.version.rect, (Rect{24, 243, 168, 15}));
    EXPECT_EQ(layout.footer.notice.text, "Notice");
    EXPECT_EQ(layout.footer.notice.rect, (Rect{24, 258, 168, 15}));
    EXPECT_EQ(layout.footer.ok, (Rect{199, 243, 75, 23}));
    EXPECT_EQ(layout.footer.cancel, (Rect{281, 243, 75, 23}));
    EXPECT_EQ(layout.client, (Size{380, 297}));
    EXPECT_FALSE(layout.no_settings);
}

// The message takes the place of a row: it ends at 39, and 7 plus 24 put the footer at 70. The
// notice line keeps its space even when its text is empty, so the client is 85 + 15 + 24 = 124
// high.
TEST(DialogLayout, EmptyTableSaysSoAboveTheFooter) {
    DialogLayout layout = lay_out_dialog("Plain", "1", "", {}, {});
    EXPECT_EQ(layout.title, "Plain Settings");
    EXPECT_TRUE(layout.rows.empty());
    ASSERT_TRUE(layout.no_settings);
    EXPECT_EQ(layout.no_settings->text, "This clock has no settings.");
    EXPECT_EQ(layout.no_settings->rect, (Rect{24, 24, 332, 15}));
    EXPECT_EQ(layout.footer.ok, (Rect{199, 70, 75, 23}));
    EXPECT_EQ(layout.footer.notice.rect.y, 85);
    EXPECT_EQ(layout.client, (Size{380, 124}));
    EXPECT_EQ(layout.focus, InitialFocus::OkButton);
}

TEST(DialogLayout, TimeFormatRowHasAComboBelowItsLabel) {
    const OptionSpec table[] = {{"hours", "Hours", OptionValue::time_format(HourFormat::Auto)},
                                {"on", "On", OptionValue::boolean(false)}};
    DialogLayout layout = lay_out_dialog("F", "1", "", table, {});
    const auto& hours = std::get<TimeFormatRowLayout>(layout.rows[0]);
    EXPECT_EQ(hours.label, "Hours:");
    EXPECT_EQ(hours.combo, (Rect{24, 43, 160, 23}));
    EXPECT_EQ(std::get<CheckBoxRowLayout>(layout.rows[1]).box.y, 73);
    // 73 is the top of the check box row, 24 its height with the gap, and 78 the space before the
    // footer, its two text lines and the bottom margin (24 + 30 + 24).
    EXPECT_EQ(layout.client.height, 73 + 24 + 78);
}

// What each row shows: the current value when it has the option's kind, else the default.
TEST(DialogLayout, ShowsCurrentValuesOrDefaults) {
    const OptionSpec table[] = {
        {"back", "Back", OptionValue::color(Rgb{1, 2, 3})},
        {"tick", "Tick", OptionValue::boolean(true)},
        {"hours", "Hours", OptionValue::time_format(HourFormat::Hours24)},
        {"size", "Size", OptionValue::number(-5), -10, 10},
    };
    struct Case {
        const char* name;
        SettingsMap current;
        std::string color_text;
        bool checked;
        int selected;
        std::string number_text;
    };
    SettingsMap stored;
    stored.insert("back", OptionValue::color(Rgb{0xAB, 0xCD, 0xEF}));
    stored.insert("tick", OptionValue::boolean(false));
    stored.insert("hours", OptionValue::time_format(HourFormat::Hours12));
    stored.insert("size", OptionValue::number(7));
    SettingsMap auto_hours;
    auto_hours.insert("hours", OptionValue::time_format(HourFormat::Auto));
    // Every key is present but holds a value of another kind, so each row must show the same as
    // with no settings at all.
    SettingsMap wrong_kinds;
    wrong_kinds.insert("back", OptionValue::number(4));
    wrong_kinds.insert("tick", OptionValue::color(Rgb{}));
    wrong_kinds.insert("hours", OptionValue::boolean(true));
    wrong_kinds.insert("size", OptionValue::time_format(HourFormat::Auto));
    // The selected numbers are positions in the combo box: 0 for automatic, 1 for 12 hours and 2
    // for 24 hours. Colours are written as two lowercase hex digits for each channel, so 1, 2, 3
    // gives #010203.
    const Case cases[] = {
        {"defaults", {}, "#010203", true, 2, "-5"},
        {"stored", stored, "#abcdef", false, 1, "7"},
        {"auto", auto_hours, "#010203", true, 0, "-5"},
        {"wrong kinds", wrong_kinds, "#010203", true, 2, "-5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogLayout layout = lay_out_dialog("F", "1", "", table, c.current);
        EXPECT_EQ(std::get<ColorRowLayout>(layout.rows[0]).text, c.color_text);
        // The default colour comes from the table even when a stored colour is shown.
        EXPECT_EQ(std::get<ColorRowLayout>(layout.rows[0]).default_color, (Rgb{1, 2, 3}));
        EXPECT_EQ(std::get<CheckBoxRowLayout>(layout.rows[1]).checked, c.checked);
        EXPECT_EQ(std::get<TimeFormatRowLayout>(layout.rows[2]).selected, c.selected);
        EXPECT_EQ(std::get<NumberRowLayout>(layout.rows[3]).text, c.number_text);
        EXPECT_EQ(std::get<NumberRowLayout>(layout.rows[3]).label, "Size (-10 to 10):");
    }
}

// The order of preference is check box, colour button, time format, number input and then OK. The
// tables list their options roughly the other way round, so a layout that simply focused the first
// row would fail.
TEST(DialogLayout, InitialFocusGoesByKindNotByRow) {
    const OptionSpec color{"c", "C", OptionValue::color(Rgb{})};
    const OptionSpec check{"b", "B", OptionValue::boolean(true)};
    const OptionSpec hours{"h", "H", OptionValue::time_format(HourFormat::Auto)};
    const OptionSpec number{"n", "N", OptionValue::number(1), 0, 2};
    struct Case {
        std::vector<OptionSpec> table;
        InitialFocus expected;
    };
    const Case cases[] = {
        {{number, hours, color, check}, InitialFocus::FirstCheckBox},
        {{number, hours, color}, InitialFocus::FirstChooseButton},
        {{number, hours}, InitialFocus::FirstTimeFormat},
        {{number}, InitialFocus::FirstNumberInput},
        {{}, InitialFocus::OkButton},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lay_out_dialog("F", "1", "", c.table, {}).focus, c.expected) << c.table.size() << " options";
    }
    // The built-in face starts with a colour row, yet the focus goes to its first check box in the
    // second row.
    EXPECT_EQ(lay_out_dialog("Pellax", "1", "", face_table, {}).focus, InitialFocus::FirstCheckBox);
}

// The box is a fixed 380 by 300, not the client size of a particular layout. Half the spare space
// is added to the work area's origin: 1920 + (1280 - 380) / 2 = 2370. One spare unit halves to 0,
// and a work area that is too small gives a negative offset, as in 10 + (200 - 380) / 2 = -80.
TEST(DialogLayout, CentresTheBoxInTheWorkArea) {
    struct Case {
        Rect work_area;
        Point expected;
    };
    const Case cases[] = {
        {{0, 0, 1920, 1040}, {770, 370}},
        {{1920, 30, 1280, 994}, {2370, 377}},
        {{0, 0, 381, 301}, {0, 0}},
        {{10, 10, 200, 100}, {-80, -90}},  // smaller than the box: it overhangs on both sides
    };
    for (const Case& c : cases) {
        EXPECT_EQ(centred_origin(c.work_area, CENTRED_BOX), c.expected)
            << c.work_area.x << "," << c.work_area.y << " " << c.work_area.width << "x" << c.work_area.height;
    }
}

}  // namespace
