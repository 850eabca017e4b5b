/*
 * Checks how the texts and box states of the settings dialog become a SettingsMap, or an
 * InputError naming the one field to correct. The inputs are plain structs, so no widget is
 * involved. The main test walks a table: each case edits its own copy of first_start(), and
 * read_dialog_input() must then return exactly the case's map or error. The other tests call two
 * of the collectors behind such a map directly, where the order of the returned pairs counts too,
 * and read an input without rows.
 */
#include "config_dialog/model/values.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace horavelle_windows::config_dialog::model;
using horavelle_core::settings::HourFormat;
using horavelle_core::settings::OptionValue;
using horavelle_core::settings::Rgb;
using horavelle_core::settings::SettingsMap;

// The built-in face's rows as a first start fills them.
DialogInput first_start() {
    DialogInput input;
    input.check_boxes = {{"seconds", CheckState::Checked}, {"glass", CheckState::Unchecked}};
    // A colour row carries its default beside its text. Both say the same here, which is why an
    // unedited input leaves both colours out of the map.
    input.colors = {{"backgroundcolor", "Background color:", Rgb{0, 0, 0}, "#000000"},
                    {"color", "Bead color:", Rgb{255, 0, 0}, "#ff0000"}};
    // The two numbers after the label are the lowest and highest value accepted.
    input.numbers = {{"size", "Size, % (50 to 100):", 50, 100, "90"}};
    return input;
}

SettingsMap map_of(std::initializer_list<std::pair<const char*, OptionValue>> values) {
    SettingsMap map;
    for (const auto& [key, value] : values) map.insert(key, value);
    return map;
}

// What the untouched check boxes give. Unlike colours, they are expected in the map even when
// nobody changed them.
const OptionValue seconds_on = OptionValue::boolean(true);
const OptionValue glass_off = OptionValue::boolean(false);

// The index counts within the field's own kind: the size is number 0 although two colour rows
// stand before it.
const InputError background_error{InputError::Field::Color, 0, "Background color:",
                                  "Enter the color as #rrggbb, for example #202020."};
const InputError size_error{InputError::Field::Number, 0, "Size, % (50 to 100):",
                            "Enter a whole number from 50 to 100."};

struct Case {
    const char* name;
    std::function<void(DialogInput&)> edit;
    std::expected<SettingsMap, InputError> expected;
};

// Colours are compared as values, not as text: "#FF0000" equals the default Rgb{255, 0, 0} and is
// left out, while " #00FF00 " is trimmed, read as {0, 255, 0} and kept. The case beyond 32 bits
// uses 4294967386, which is 2^32 + 90: a parser that dropped the high bits would see 90 and accept
// it.
const Case cases[] = {
    {"unchanged first start leaves default colours out", [](DialogInput&) {},
     map_of({{"seconds", seconds_on}, {"glass", glass_off}, {"size", OptionValue::number(90)}})},
    {"colour with blanks and capitals", [](DialogInput& in) { in.colors[0].text = " #00FF00 "; },
     map_of({{"backgroundcolor", OptionValue::color({0, 255, 0})}, {"seconds", seconds_on}, {"glass", glass_off},
             {"size", OptionValue::number(90)}})},
    {"colour without '#'", [](DialogInput& in) { in.colors[1].text = "0000ff"; },
     map_of({{"color", OptionValue::color({0, 0, 255})}, {"seconds", seconds_on}, {"glass", glass_off},
             {"size", OptionValue::number(90)}})},
    {"empty colour is left out", [](DialogInput& in) { in.colors[0].text = "  "; },
     map_of({{"seconds", seconds_on}, {"glass", glass_off}, {"size", OptionValue::number(90)}})},
    {"default written differently is still the default", [](DialogInput& in) { in.colors[1].text = "#FF0000"; },
     map_of({{"seconds", seconds_on}, {"glass", glass_off}, {"size", OptionValue::number(90)}})},
    {"indeterminate box is false", [](DialogInput& in) { in.check_boxes[0].state = CheckState::Indeterminate; },
     map_of({{"seconds", OptionValue::boolean(false)}, {"glass", glass_off}, {"size", OptionValue::number(90)}})},
    {"signed and padded numbers",
     [](DialogInput& in) {
         in.numbers[0].text = "+75";
         // The minus sign is accepted, and -5 is itself the lower bound of this row.
         in.numbers.push_back({"other", "Other (-5 to 5):", -5, 5, " -5 "});
     },
     map_of({{"seconds", seconds_on}, {"glass", glass_off}, {"size", OptionValue::number(75)},
             {"other", OptionValue::number(-5)}})},
    {"bounds are inclusive", [](DialogInput& in) { in.numbers[0].text = "100"; },
     map_of({{"seconds", seconds_on}, {"glass", glass_off}, {"size", OptionValue::number(100)}})},
    {"named colour", [](DialogInput& in) { in.colors[0].text = "red"; }, std::unexpected(background_error)},
    {"seven digits", [](DialogInput& in) { in.colors[0].text = "#1234567"; }, std::unexpected(background_error)},
    {"bad second colour",
     [](DialogInput& in) { in.colors[1].text = "#12345g"; },
     std::unexpected(InputError{InputError::Field::Color, 1, "Bead color:",
                                "Enter the color as #rrggbb, for example #202020."})},
    {"below minimum", [](DialogInput& in) { in.numbers[0].text = "49"; }, std::unexpected(size_error)},
    {"above maximum", [](DialogInput& in) { in.numbers[0].text = "101"; }, std::unexpected(size_error)},
    {"fraction", [](DialogInput& in) { in.numbers[0].text = "7.5"; }, std::unexpected(size_error)},
    {"empty number", [](DialogInput& in) { in.numbers[0].text = ""; }, std::unexpected(size_error)},
    {"beyond 32 bits", [](DialogInput& in) { in.numbers[0].text = "4294967386"; }, std::unexpected(size_error)},
    {"colour is reported before number",
     [](DialogInput& in) {
         // Both inputs are bad, and the number is spoiled first, so the expected error shows that
         // the order of reading decides.
         in.numbers[0].text = "7";
         in.colors[0].text = "red";
     },
     std::unexpected(background_error)},
    {"first bad number only",
     [](DialogInput& in) {
         // This row lands at index 1, behind the size. Both are bad, so the error has to name
         // index 0.
         in.numbers.push_back({"other", "Other (1 to 2):", 1, 2, "x"});
         in.numbers[0].text = "0";
     },
     std::unexpected(size_error)},
};

TEST(DialogValues, ReadsTheInputsOrNamesTheFirstToCorrect) {
    for (const Case& c : cases) {
        // The cases share one assertion line; the trace tells which of them failed.
        SCOPED_TRACE(c.name);
        DialogInput input = first_start();
        c.edit(input);
        EXPECT_EQ(read_dialog_input(input), c.expected);
    }
}

TEST(DialogValues, TimeFormatSelectionsMapToHourFormats) {
    // Besides the three valid indexes there is a row without a selection and one with index 3,
    // just past the end. Neither yields a pair, and neither is an error.
    const TimeFormatInput rows[] = {{"a", 0}, {"b", 1}, {"c", 2}, {"d", std::nullopt}, {"e", 3}};
    const ValuePairs expected = {{"a", OptionValue::time_format(HourFormat::Auto)},
                                 {"b", OptionValue::time_format(HourFormat::Hours12)},
                                 {"c", OptionValue::time_format(HourFormat::Hours24)}};
    EXPECT_EQ(collect_time_format_values(rows), expected);
}

TEST(DialogValues, CheckBoxesGiveOneValueEachInRowOrder) {
    // The keys run against the alphabet, so sorted output would fail.
    const CheckBoxInput rows[] = {{"z", CheckState::Checked}, {"a", CheckState::Unchecked}};
    const ValuePairs expected = {{"z", OptionValue::boolean(true)}, {"a", OptionValue::boolean(false)}};
    EXPECT_EQ(collect_checkbox_values(rows), expected);
}

TEST(DialogValues, NothingToReadGivesAnEmptyMap) {
    auto settings = read_dialog_input({});
    // No rows is a success with nothing in it, not an error.
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->empty());
}

}  // namespace
