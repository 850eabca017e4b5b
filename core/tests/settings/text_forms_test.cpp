/*
 * Checks the text side of the settings: reading colours, time formats, whole numbers and option
 * values from strings, and writing values back as text. The parsers return nullopt for text they
 * refuse, and parse_option_value picks among them by the option's kind and adds its range. The
 * last tests cover the map that holds the values, whose typed accessors answer nullopt for a wrong
 * kind just as for a missing key.
 */
#include "horavelle_core/settings.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace horavelle_core::settings;
using namespace std::string_literals;

// White space is trimmed, then all leading hashes are dropped, and exactly six characters must
// remain. They are read in pairs, and a plus may lead the first pair: +12345 is +1, 23, 45 in
// hexadecimal, so 1, 35, 69. A minus, or a plus in second place, is refused.
TEST(ParseColor, AcceptsAndRefuses) {
    struct Case {
        std::string text;
        std::optional<Rgb> expected;
    };
    // The s suffix keeps the NUL byte inside the string, and the split literal stops the hex
    // escape from swallowing the digit 0 that follows it.
    const Case cases[] = {
        {" #FF0000", Rgb{255, 0, 0}},
        {"##ff0000", Rgb{255, 0, 0}},
        {"FF0000", Rgb{255, 0, 0}},
        {"#######00ff00", Rgb{0, 255, 0}},
        {"+12345", Rgb{1, 35, 69}},
        {"#+fffff", Rgb{15, 255, 255}},
        {"\t#0a0B0c\u3000"s, Rgb{10, 11, 12}},  // any Unicode white space is trimmed
        {"\u00a0#123456\u2029"s, Rgb{0x12, 0x34, 0x56}},
        {"#f00", std::nullopt},
        {"#ff000000", std::nullopt},
        {"#", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"ff00zz", std::nullopt},
        {"#ff 000", std::nullopt},
        {"#-12345", std::nullopt},
        {"#1+2345", std::nullopt},
        {"#ff\xc3\xa9" "0", std::nullopt},  // six bytes holding a non-ASCII character
        {"#ff00\xff\xfe", std::nullopt},     // invalid UTF-8
        {"#ff0000\0"s, std::nullopt},        // a NUL byte is no white space
        {std::string(1 << 20, '#') + "abcdef", Rgb{0xab, 0xcd, 0xef}},
        {std::string(1 << 20, 'a'), std::nullopt},
    };
    for (const Case& c : cases) {
        // Only the first 40 bytes are printed, as two of the texts are over a million bytes long.
        EXPECT_EQ(parse_color(c.text), c.expected) << "text: '" << c.text.substr(0, 40) << "'";
    }
}

// Black shows that each channel is padded to two digits. The loops then take a sample in steps of
// 5, 3 and 7: 52 * 86 * 37 = 165464 colours.
TEST(FormatColor, RoundTripsEveryColour) {
    EXPECT_EQ(format_color({255, 0, 0}), "#ff0000");
    EXPECT_EQ(format_color({0, 0, 0}), "#000000");
    for (int r = 0; r < 256; r += 5) {
        for (int g = 0; g < 256; g += 3) {
            for (int b = 0; b < 256; b += 7) {
                Rgb c{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
                // Stops at the first mismatch rather than reporting thousands of them.
                ASSERT_EQ(parse_color(format_color(c)), c);
            }
        }
    }
}

// After trimming the text must equal one of three words, case included. It is not read as a
// number, so 012 is refused although 12 is accepted.
TEST(ParseTimeFormat, ExactWordsAfterTrimming) {
    EXPECT_EQ(parse_time_format("auto"), HourFormat::Auto);
    EXPECT_EQ(parse_time_format(" 24\t"), HourFormat::Hours24);
    EXPECT_EQ(parse_time_format("12"), HourFormat::Hours12);
    for (const char* refused : {"AUTO", "Auto", "012", "12h", "", "1 2"}) {
        EXPECT_EQ(parse_time_format(refused), std::nullopt) << refused;
    }
}

// One optional sign, then digits only, within 32 bits. A value out of range is refused, not
// clamped. The lowest one, -2147483648, is accepted although its positive counterpart does not
// fit, and leading zeros never count as overflow, even 100000 of them.
TEST(ParseWholeNumber, SignsDigitsAndRange) {
    struct Case {
        std::string text;
        std::optional<std::int32_t> expected;
    };
    const Case cases[] = {
        {"+90", 90},
        {" -5 ", -5},
        {"007", 7},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"-2147483648", INT32_MIN},
        {"-2147483649", std::nullopt},
        {"99999999999999999999999999", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"50%", std::nullopt},
        {"+-5", std::nullopt},
        {"\u20035\u3000"s, 5},
        {"5\0"s, std::nullopt},
        {"\xff" "5", std::nullopt},
        {std::string(100000, '0') + "42", 42},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_whole_number(c.text), c.expected) << "text: '" << c.text.substr(0, 40) << "'";
    }
}

// One option of each kind, used by the two tests that follow. Only the number carries a range.
const OptionSpec size_spec{"size", "Size", OptionValue::number(90), 50, 100};
const OptionSpec seconds_spec{"seconds", "Seconds", OptionValue::boolean(true)};
const OptionSpec color_spec{"color", "Color", OptionValue::color({255, 0, 0})};
const OptionSpec format_spec{"format", "Hours", OptionValue::time_format(HourFormat::Auto)};

// The kind of the default value decides how the text is read. Both ends of a range belong to it:
// 50 and 100 pass, 49 and 101 do not. Numbers are trimmed, but booleans must be exactly true or
// false, so a single blank is enough to refuse them.
TEST(ParseOptionValue, ByKind) {
    struct Case {
        const OptionSpec* spec;
        std::string text;
        std::optional<OptionValue> expected;
    };
    const Case cases[] = {
        {&size_spec, "50", OptionValue::number(50)},
        {&size_spec, "100", OptionValue::number(100)},
        {&size_spec, " 75 ", OptionValue::number(75)},
        {&size_spec, "49", std::nullopt},
        {&size_spec, "101", std::nullopt},
        {&seconds_spec, "false", OptionValue::boolean(false)},
        {&seconds_spec, "true", OptionValue::boolean(true)},
        {&seconds_spec, "false ", std::nullopt},
        {&seconds_spec, " true", std::nullopt},
        {&seconds_spec, "True", std::nullopt},
        {&seconds_spec, "1", std::nullopt},
        {&color_spec, "#00FF00", OptionValue::color({0, 255, 0})},
        {&color_spec, "auto", std::nullopt},
        {&format_spec, "12", OptionValue::time_format(HourFormat::Hours12)},
        {&format_spec, "13", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_option_value(*c.spec, c.text), c.expected) << c.spec->key << " '" << c.text << "'";
    }
}

// These are the same words that follow "needs" in the warnings about command-line options, so a
// change here alters those too. The range comes from the option, negative limits included.
TEST(DescribeOptionKind, Texts) {
    EXPECT_EQ(describe_option_kind(size_spec), "a whole number from 50 to 100");
    EXPECT_EQ(describe_option_kind(OptionSpec{"t", "T", OptionValue::number(0), -10, -2}),
              "a whole number from -10 to -2");
    EXPECT_EQ(describe_option_kind(seconds_spec), "true or false");
    EXPECT_EQ(describe_option_kind(color_spec), "a color like #rrggbb");
    EXPECT_EQ(describe_option_kind(format_spec), "auto, 12 or 24");
}

// A colour shows two pairs of parentheses, the outer for the value and the inner for its three
// channels. Formatting through fmt gives the same form as debug_string.
TEST(OptionValue, DebugForms) {
    EXPECT_EQ(debug_string(OptionValue::color({255, 0, 0})), "Color((255, 0, 0))");
    EXPECT_EQ(debug_string(OptionValue::time_format(HourFormat::Hours12)), "TimeFormat(Hours12)");
    EXPECT_EQ(debug_string(OptionValue::number(90)), "Number(90)");
    EXPECT_EQ(debug_string(OptionValue::number(-7)), "Number(-7)");
    EXPECT_EQ(debug_string(OptionValue::boolean(false)), "Boolean(false)");
    EXPECT_EQ(fmt::format("{}", OptionValue::time_format(HourFormat::Auto)), "TimeFormat(Auto)");
}

// A second insert under the same key replaces the first, so 60 remains and the size stays 1.
// Asking for another kind gives nullopt and converts nothing.
TEST(SettingsMap, AccessorsCheckTheKind) {
    SettingsMap map;
    map.insert("size", OptionValue::number(80));
    map.insert("size", OptionValue::number(60));
    EXPECT_EQ(map.number("size"), 60);
    EXPECT_EQ(map.boolean("size"), std::nullopt);
    EXPECT_EQ(map.color("size"), std::nullopt);
    EXPECT_EQ(map.time_format("size"), std::nullopt);
    EXPECT_EQ(map.get("missing"), std::nullopt);
    EXPECT_EQ(map.number("missing"), std::nullopt);
    EXPECT_EQ(map.size(), 1u);
}

// Keys compare as unsigned bytes: Z (0x5a) comes before the small letters, col before the longer
// color, and the two-byte key starting with 0xc3 last. Signed characters would put that key first.
TEST(SettingsMap, IteratesInByteOrderOfKeys) {
    SettingsMap map;
    for (const char* key : {"size", "color", "backgroundcolor", "seconds", "col", "\xc3\xa9", "Z"}) {
        map.insert(key, OptionValue::boolean(true));
    }
    std::vector<std::string> keys;
    for (const auto& [key, value] : map) keys.push_back(key);
    const std::vector<std::string> expected{"Z", "backgroundcolor", "col", "color", "seconds", "size", "\xc3\xa9"};
    EXPECT_EQ(keys, expected);
}

}  // namespace
