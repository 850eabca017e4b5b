/*
 * Turns the raw contents of the dialog's inputs into option values, using no toolkit types. Four
 * collectors each walk one kind of row; those for colours and numbers can fail, and then give the
 * row's index, caption and message instead of values. read_dialog_input runs all four and merges
 * their pairs into one map only after none has failed, so its caller never gets a partial result.
 */
#include "config_dialog/model/values.hpp"

#include "config_dialog/model/texts.hpp"

#include <fmt/format.h>

namespace horavelle_windows::config_dialog::model {

namespace {

using horavelle_core::settings::HourFormat;
using horavelle_core::settings::OptionValue;
using horavelle_core::settings::SettingsMap;

// The cases must keep the order of TIME_FORMAT_ITEMS; an index outside 0 to 2 gives no format, and
// the caller then leaves the row out.
std::optional<HourFormat> time_format_at(int index) {
    switch (index) {
        case 0: return HourFormat::Auto;
        case 1: return HourFormat::Hours12;
        case 2: return HourFormat::Hours24;
        default: return std::nullopt;
    }
}

}  // namespace

ValuePairs collect_checkbox_values(std::span<const CheckBoxInput> rows) {
    ValuePairs values;
    for (const auto& row : rows) {
        values.emplace_back(std::string(row.key), OptionValue::boolean(row.state == CheckState::Checked));
    }
    return values;
}

ValuePairs collect_time_format_values(std::span<const TimeFormatInput> rows) {
    ValuePairs values;
    for (const auto& row : rows) {
        if (!row.selected) continue;
        if (auto format = time_format_at(*row.selected)) {
            values.emplace_back(std::string(row.key), OptionValue::time_format(*format));
        }
    }
    return values;
}

std::expected<ValuePairs, InputError> collect_color_values(std::span<const ColorInput> rows) {
    ValuePairs values;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        // Comes before the parse, so that blank text means "no choice" and not an input error.
        if (horavelle_core::settings::trim_white_space(row.text).empty()) continue;
        auto color = horavelle_core::settings::parse_color(row.text);
        if (!color) {
            // The index counts skipped rows too, so it still matches the row's place in the
            // dialog's own list.
            return std::unexpected(
                InputError{InputError::Field::Color, i, std::string(row.label), std::string(COLOR_ERROR_TEXT)});
        }
        // With a default of #202020, typing #202020 adds no pair, while #202021 adds one.
        if (*color == row.default_color) continue;
        values.emplace_back(std::string(row.key), OptionValue::color(*color));
    }
    return values;
}

std::expected<ValuePairs, InputError> collect_number_values(std::span<const NumberInput> rows) {
    ValuePairs values;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        auto number = horavelle_core::settings::parse_whole_number(row.text);
        // Both bounds are allowed: for 1 to 10, the texts 1 and 10 pass, 0 and 11 fail.
        if (!number || *number < row.minimum || *number > row.maximum) {
            return std::unexpected(InputError{InputError::Field::Number, i, std::string(row.label),
                                              fmt::format(fmt::runtime(NUMBER_ERROR_FORMAT), row.minimum,
                                                          row.maximum)});
        }
        // Unlike a colour, a number is stored even when it equals the option's default, as
        // NumberInput carries no default to compare with.
        values.emplace_back(std::string(row.key), OptionValue::number(*number));
    }
    return values;
}

std::expected<SettingsMap, InputError> read_dialog_input(const DialogInput& input) {
    ValuePairs values = collect_checkbox_values(input.check_boxes);
    auto colors = collect_color_values(input.colors);
    if (!colors) return std::unexpected(std::move(colors.error()));
    ValuePairs time_formats = collect_time_format_values(input.time_formats);
    auto numbers = collect_number_values(input.numbers);
    if (!numbers) return std::unexpected(std::move(numbers.error()));

    SettingsMap settings;
    for (const ValuePairs* group : {&values, &*colors, &time_formats, &*numbers}) {
        for (const auto& [key, value] : *group) settings.insert(key, value);
    }
    return settings;
}

}  // namespace horavelle_windows::config_dialog::model
