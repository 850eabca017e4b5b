/*
 * Computes the settings dialog's geometry and starting contents as plain data, without touching a
 * toolkit. lay_out_dialog runs a y position down through the option table; each row is placed
 * there and gives back the y for the next one. The footer and the client height follow from the
 * final y, and the focus from the kinds of row that were made.
 */
#include "config_dialog/model/layout.hpp"

#include "config_dialog/model/texts.hpp"

#include <fmt/format.h>

namespace horavelle_windows::config_dialog::model {

namespace {

using horavelle_core::settings::HourFormat;
using horavelle_core::settings::OptionSpec;
using horavelle_core::settings::OptionValue;
using horavelle_core::settings::Rgb;
using horavelle_core::settings::SettingsMap;

// Widths depend on each other: 24 + 332 + 24 makes the client width of 380, so a change to one
// needs the others changed too.
constexpr int MARGIN = 24;
constexpr int ROW_WIDTH = 332;
constexpr int LABEL_HEIGHT = 15;
constexpr int CHECK_BOX_HEIGHT = 17;
constexpr int CONTROL_HEIGHT = 23;
constexpr int INPUT_OFFSET = 19;  // from a row's label down to its input
constexpr int INPUT_WIDTH = 100;
constexpr int COMBO_WIDTH = 160;
constexpr int BUTTON_WIDTH = 75;
// Steps are a row's height plus a gap of 7: 17 + 7 for a check box, 19 + 23 + 7 for a label with
// its input.
constexpr int CHECK_BOX_ROW_STEP = 24;
constexpr int LABELLED_ROW_STEP = 49;
constexpr int FOOTER_TEXT_WIDTH = 168;
constexpr int CLIENT_WIDTH = 380;

// The value the row starts with: the current one when it is of the option's kind,
// otherwise the option's default.
bool current_boolean(const OptionSpec& spec, const SettingsMap& current) {
    // The closing value_or counts only when neither the map nor the option's default gives a
    // boolean; the three functions below fall back in the same order.
    return current.boolean(spec.key).or_else([&] { return spec.default_value.as_boolean(); }).value_or(false);
}
Rgb current_color(const OptionSpec& spec, const SettingsMap& current) {
    return current.color(spec.key).or_else([&] { return spec.default_value.as_color(); }).value_or(Rgb{});
}
HourFormat current_time_format(const OptionSpec& spec, const SettingsMap& current) {
    return current.time_format(spec.key)
        .or_else([&] { return spec.default_value.as_time_format(); })
        .value_or(HourFormat::Auto);
}
std::int32_t current_number(const OptionSpec& spec, const SettingsMap& current) {
    return current.number(spec.key).or_else([&] { return spec.default_value.as_number(); }).value_or(0);
}

Rect label_rect(int y) { return {MARGIN, y, ROW_WIDTH, LABEL_HEIGHT}; }
// The input starts 19 below the row's top, which leaves 4 between it and the 15 high label.
Rect input_rect(int y, int width) { return {MARGIN, y + INPUT_OFFSET, width, CONTROL_HEIGHT}; }

// Appends the option's row at `y` and gives the y of the next row.
int lay_out_row(const OptionSpec& spec, const SettingsMap& current, int y, std::vector<RowLayout>& rows) {
    std::string key(spec.key);
    switch (spec.kind()) {
        case OptionValue::Kind::Boolean:
            rows.emplace_back(CheckBoxRowLayout{std::move(key), std::string(spec.label),
                                                Rect{MARGIN, y, ROW_WIDTH, CHECK_BOX_HEIGHT},
                                                current_boolean(spec, current)});
            return y + CHECK_BOX_ROW_STEP;
        case OptionValue::Kind::Color: {
            Rect input = input_rect(y, INPUT_WIDTH);
            // Left to right with gaps of 7: the input spans 24 to 124, this button 131 to 206 and
            // the reset button 213 to 288.
            Rect choose{input.x + INPUT_WIDTH + 7, input.y, BUTTON_WIDTH, CONTROL_HEIGHT};
            Rect reset{choose.x + BUTTON_WIDTH + 7, input.y, BUTTON_WIDTH, CONTROL_HEIGHT};
            rows.emplace_back(ColorRowLayout{std::move(key), fmt::format("{}:", spec.label), label_rect(y), input,
                                             choose, reset,
                                             horavelle_core::settings::format_color(current_color(spec, current)),
                                             spec.default_value.as_color().value_or(Rgb{})});
            return y + LABELLED_ROW_STEP;
        }
        case OptionValue::Kind::TimeFormat:
            rows.emplace_back(TimeFormatRowLayout{std::move(key), fmt::format("{}:", spec.label), label_rect(y),
                                                  input_rect(y, COMBO_WIDTH),
                                                  static_cast<int>(current_time_format(spec, current))});
            return y + LABELLED_ROW_STEP;
        case OptionValue::Kind::Number:
            rows.emplace_back(NumberRowLayout{std::move(key),
                                              fmt::format("{} ({} to {}):", spec.label, spec.minimum, spec.maximum),
                                              label_rect(y), input_rect(y, INPUT_WIDTH),
                                              fmt::format("{}", current_number(spec, current)), spec.minimum,
                                              spec.maximum});
            return y + LABELLED_ROW_STEP;
    }
    // Reached only for a kind outside the cases above: no row is added and the next option takes
    // the same y.
    return y;
}

template <typename Row>
bool has_row(const std::vector<RowLayout>& rows) {
    for (const auto& row : rows) {
        if (std::holds_alternative<Row>(row)) return true;
    }
    return false;
}

// The kind decides, not the position: a check box gets the focus even when a colour row stands
// above it, as with the built-in face's table.
InitialFocus initial_focus(const std::vector<RowLayout>& rows) {
    if (has_row<CheckBoxRowLayout>(rows)) return InitialFocus::FirstCheckBox;
    if (has_row<ColorRowLayout>(rows)) return InitialFocus::FirstChooseButton;
    if (has_row<TimeFormatRowLayout>(rows)) return InitialFocus::FirstTimeFormat;
    if (has_row<NumberRowLayout>(rows)) return InitialFocus::FirstNumberInput;
    return InitialFocus::OkButton;
}

}  // namespace

DialogLayout lay_out_dialog(std::string_view face_name, std::string_view version, std::string_view notice,
                            horavelle_core::settings::OptionTable table, const SettingsMap& current) {
    DialogLayout layout;
    // fmt::runtime because the format is not checked during compilation; one that does not fit its
    // argument throws here.
    layout.title = fmt::format(fmt::runtime(TITLE_FORMAT), face_name);
    int y = MARGIN;
    // For the built-in face's five options y goes 24, 73, 97, 121, 170 and ends at 219, which
    // gives a client height of 297.
    for (const OptionSpec& spec : table) y = lay_out_row(spec, current, y, layout.rows);
    if (table.empty()) {
        layout.no_settings = TextLayout{std::string(NO_SETTINGS_TEXT), label_rect(MARGIN)};
        // Takes the place of the y that rows would have given: the text ends at 39, and 7 more is
        // the usual gap.
        y = 46;
    }
    layout.footer.version = {fmt::format(fmt::runtime(VERSION_FORMAT), version),
                             Rect{MARGIN, y + 24, FOOTER_TEXT_WIDTH, LABEL_HEIGHT}};
    // Directly under the version line, which is 15 high.
    layout.footer.notice = {std::string(notice), Rect{MARGIN, y + 39, FOOTER_TEXT_WIDTH, LABEL_HEIGHT}};
    layout.footer.ok = Rect{199, y + 24, BUTTON_WIDTH, CONTROL_HEIGHT};
    // Ends at 356, the right edge of the rows; the OK button ends 7 before it, and the footer
    // texts end 7 before that one.
    layout.footer.cancel = Rect{281, y + 24, BUTTON_WIDTH, CONTROL_HEIGHT};
    // The notice ends at y + 54, and the margin of 24 below it makes 78.
    layout.client = Size{CLIENT_WIDTH, y + 78};
    layout.focus = initial_focus(layout.rows);
    return layout;
}

// Adding the work area's own origin keeps the box on a screen that does not start at 0. A box
// larger than the area starts before it: width 380 in 300 gives an offset of -40.
Point centred_origin(Rect work_area, Size box) {
    return {work_area.x + (work_area.width - box.width) / 2, work_area.y + (work_area.height - box.height) / 2};
}

}  // namespace horavelle_windows::config_dialog::model
