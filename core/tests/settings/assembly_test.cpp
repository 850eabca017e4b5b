/*
 * Checks how the settings a clock runs with are put together. Command-line arguments are read
 * against a table of options, the result is laid over the saved values, and the table's defaults
 * fill what is still missing. Time formats left on Auto are settled by a callback, and the
 * system's own format is worked out from a locale pattern. The argument and locale tests also
 * capture the log, because refused values are reported only there and the chosen format is logged
 * once.
 */
#include "horavelle_core/settings.hpp"
#include "horavelle_core/settings/system.hpp"

#include "support/log_capture.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using namespace horavelle_core::settings;

// Shared by the tests down to the defaults. Only size has a range, and its limits reappear in the
// expected warnings; changing a default or adding an option changes the results expected below.
const std::array<OptionSpec, 4> table{{
    {"color", "Color", OptionValue::color({255, 0, 0})},
    {"seconds", "Seconds", OptionValue::boolean(true)},
    {"size", "Size", OptionValue::number(90), 50, 100},
    {"glass", "Glass", OptionValue::boolean(true)},
}};

// An option takes the next argument as its value, whatever that is. A refused or absent value
// leaves no entry and logs one warning, while unknown names, other spellings such as --Size and
// stray words are passed over silently. When an option is repeated the last value wins: 80, then
// 60, gives 60.
TEST(ParseSettingOverrides, WalksEveryArgument) {
    struct Case {
        std::vector<std::string> arguments;
        SettingsMap expected;
        std::vector<std::string> warnings;
    };
    // Builds the expected map through insert, the same way a caller would fill one.
    auto map = [](std::initializer_list<std::pair<const char*, OptionValue>> entries) {
        SettingsMap m;
        for (const auto& [k, v] : entries) m.insert(k, v);
        return m;
    };
    const std::vector<Case> cases = {
        {{}, {}, {}},
        {{"/s", "--size", "75"}, map({{"size", OptionValue::number(75)}}), {}},
        {{"--size", "120"}, {}, {"--size needs a whole number from 50 to 100"}},
        {{"--seconds"}, {}, {"--seconds needs true or false"}},
        {{"--glass", "True"}, {}, {"--glass needs true or false"}},
        {{"--color", "#00FF00"}, map({{"color", OptionValue::color({0, 255, 0})}}), {}},
        {{"--color", "auto"}, {}, {"--color needs a color like #rrggbb"}},
        {{"--Size", "75", "-size", "75"}, {}, {}},
        {{"--size", "80", "--size", "60"}, map({{"size", OptionValue::number(60)}}), {}},
        // '--size' consumes '--seconds' as its value; 'false' is then passed over.
        {{"--size", "--seconds", "false"}, {}, {"--size needs a whole number from 50 to 100"}},
        {{"--", "--sizes", "60", "--seconds", "false"}, map({{"seconds", OptionValue::boolean(false)}}), {}},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case, set up before the call, so that only this case's warnings
        // are compared, in the order they were logged.
        horavelle_test::LogCapture capture;
        EXPECT_EQ(parse_setting_overrides(c.arguments, table), c.expected);
        EXPECT_EQ(capture.texts(), c.warnings);
        for (const auto& m : capture.messages()) {
            EXPECT_EQ(m.target, "horavelle_core::settings");
            EXPECT_EQ(m.level, horavelle_platform::log::Level::Warn);
        }
    }
}

// Each key shows one level of the order: size is in both maps and takes the override's 55 over the
// saved 70, seconds is only saved, color and glass come from the table.
TEST(SettingsAssembly, OverrideBeatsSavedBeatsDefault) {
    SettingsMap saved;
    saved.insert("size", OptionValue::number(70));
    saved.insert("seconds", OptionValue::boolean(false));
    saved.insert("unknown", OptionValue::number(3));  // kept: not every saved value is an option of this table
    SettingsMap overrides;
    overrides.insert("size", OptionValue::number(55));

    // Defaults go in after the merge. Filling the overrides first would give them seconds = true,
    // which would then beat the saved false.
    SettingsMap result = fill_setting_defaults(merge_settings(saved, overrides), table);
    EXPECT_EQ(result.number("size"), 55);
    // An absent value would be nullopt, which is not equal to false, so this also proves the entry
    // is there.
    EXPECT_EQ(result.boolean("seconds"), false);
    EXPECT_EQ(result.color("color"), (Rgb{255, 0, 0}));
    EXPECT_EQ(result.boolean("glass"), true);
    EXPECT_EQ(result.number("unknown"), 3);
    // Four options of the table and the unknown key.
    EXPECT_EQ(result.size(), 5u);
}

// Filling looks only at whether the key is present. A boolean saved under size is neither replaced
// by the default 90 nor converted, so readers must cope with a value of the wrong kind.
TEST(SettingsAssembly, PresentValueOfAnotherKindIsLeftAlone) {
    SettingsMap saved;
    saved.insert("size", OptionValue::boolean(true));
    EXPECT_EQ(fill_setting_defaults(saved, table).boolean("size"), true);
}

// The callback is asked for a and c, hence two calls: its answer is not kept from one value to the
// next. The fixed format in b and the number in d pass through unchanged.
TEST(ResolveAutoTimeFormats, AsksOncePerAutoValue) {
    SettingsMap map;
    map.insert("a", OptionValue::time_format(HourFormat::Auto));
    map.insert("b", OptionValue::time_format(HourFormat::Hours24));
    map.insert("c", OptionValue::time_format(HourFormat::Auto));
    map.insert("d", OptionValue::number(1));
    int asked = 0;
    SettingsMap result = resolve_auto_time_formats(map, [&] {
        ++asked;
        return HourFormat::Hours12;
    });
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(result.time_format("a"), HourFormat::Hours12);
    EXPECT_EQ(result.time_format("b"), HourFormat::Hours24);
    EXPECT_EQ(result.time_format("c"), HourFormat::Hours12);
    EXPECT_EQ(result.number("d"), 1);
}

// A 12-hour conversion (%I, %l, %r) or a day-half designator makes the format 12 hours, also with
// a modifier between the percent sign and the letter, as in %OI and %-I. Everything else falls
// back to 24 hours, including an empty pattern, a lone percent sign and a failed query.
TEST(SystemTimeFormat, ClassifiesTheLocaleFormat) {
    struct Case {
        std::optional<std::string> format;
        HourFormat expected;
    };
    const Case cases[] = {
        {"%H:%M:%S", HourFormat::Hours24},
        {"%I:%M:%S %p", HourFormat::Hours12},
        {"%l:%M %P", HourFormat::Hours12},
        {"%r", HourFormat::Hours12},
        {"%OI.%M", HourFormat::Hours12},
        {"%-I:%M", HourFormat::Hours12},
        {"%k:%M", HourFormat::Hours24},
        {"%T", HourFormat::Hours24},
        {"%%p %H", HourFormat::Hours24},  // a literal "%p", not the designator
        {"tt HH:mm", HourFormat::Hours24},
        {"", HourFormat::Hours24},
        {"%", HourFormat::Hours24},
        {std::nullopt, HourFormat::Hours24},  // the query failed
    };
    for (const Case& c : cases) {
        horavelle_test::LogCapture capture;
        // The lambda takes the place of the system query, so the result does not depend on the
        // machine.
        HourFormat got = system::system_time_format([&] { return c.format; });
        EXPECT_EQ(got, c.expected) << c.format.value_or("<failed>");
        const std::string line =
            c.expected == HourFormat::Hours12 ? "System time format: 12 hours" : "System time format: 24 hours";
        // Stops the test here if the count is wrong, since the lines below read the first message.
        ASSERT_EQ(capture.messages().size(), 1u);
        EXPECT_EQ(capture.messages()[0].message, line);
        EXPECT_EQ(capture.messages()[0].target, "horavelle_core::settings::system");
        EXPECT_EQ(capture.messages()[0].level, horavelle_platform::log::Level::Info);
    }
}

TEST(SystemTimeFormat, RealLocaleGivesAFormat) {
    // Whatever the machine's locale, the answer is one of the two formats.
    HourFormat got = system::system_time_format();
    // Auto is a value of the same enum but no answer to this question, so it must not come back.
    EXPECT_TRUE(got == HourFormat::Hours12 || got == HourFormat::Hours24);
}

}  // namespace
