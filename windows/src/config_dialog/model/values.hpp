#pragma once
// What the settings dialog's inputs mean: the option values they give when the
// user confirms, or the first input that must be corrected.

#include "horavelle_core/settings.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace horavelle_windows::config_dialog::model {

using ValuePairs = std::vector<std::pair<std::string, horavelle_core::settings::OptionValue>>;

enum class CheckState { Unchecked, Checked, Indeterminate };

struct CheckBoxInput {
    std::string_view key;
    CheckState state = CheckState::Unchecked;
};

struct ColorInput {
    std::string_view key;
    std::string_view label;  // with its colon: the caption of the error box
    horavelle_core::settings::Rgb default_color;
    std::string_view text;
};

struct TimeFormatInput {
    std::string_view key;
    std::optional<int> selected;  // index into TIME_FORMAT_ITEMS; none when nothing is selected
};

struct NumberInput {
    std::string_view key;
    std::string_view label;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    std::string_view text;
};

// Every row's input, each list in table order.
struct DialogInput {
    std::vector<CheckBoxInput> check_boxes;
    std::vector<ColorInput> colors;
    std::vector<TimeFormatInput> time_formats;
    std::vector<NumberInput> numbers;
};

// The input the user must correct: which one, the error box's caption and text.
struct InputError {
    enum class Field { Color, Number };
    Field field = Field::Color;
    std::size_t index = 0;  // within `colors` or `numbers`
    std::string caption;
    std::string message;
    friend bool operator==(const InputError&, const InputError&) = default;
};

// true only for a ticked box; a clear or indeterminate box gives false.
ValuePairs collect_checkbox_values(std::span<const CheckBoxInput> rows);

// The selected hour format of each row; a row without a selection is left out.
ValuePairs collect_time_format_values(std::span<const TimeFormatInput> rows);

// Colours that differ from their defaults; an empty text or the default colour
// leaves the option out, so the store forgets it. The first unreadable text fails.
std::expected<ValuePairs, InputError> collect_color_values(std::span<const ColorInput> rows);

// Whole numbers within their rows' bounds; the first other text fails.
std::expected<ValuePairs, InputError> collect_number_values(std::span<const NumberInput> rows);

// All of the above in one map, or the first failing input (colours before numbers).
std::expected<horavelle_core::settings::SettingsMap, InputError> read_dialog_input(const DialogInput& input);

}  // namespace horavelle_windows::config_dialog::model
