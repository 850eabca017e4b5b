/*
 * Compares the exact bytes of a formatted log line with expected strings. The timestamp is tested
 * alone first, then whole lines in their plain and coloured forms. Both line tests use one fixed
 * time, so the expected text does not depend on when the test runs. The bytes matter to the sink
 * tests as well, which spell out the same layout.
 */
#include "logger/line.hpp"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;
using horavelle_platform::log::Level;
using horavelle_windows::logger::format_line;
using horavelle_windows::logger::format_timestamp;

constexpr sys_days example_day = 2025y / December / 14;
// The sum is in UTC, as system_clock counts it, so the expected 21:08:01.123Z holds in any local
// time zone.
const system_clock::time_point example_time = example_day + 21h + 8min + 1s + 123ms;

// The 1969 row lies 500 ms before the epoch, where the count is negative. It has to be rounded
// down to second -1 with 500 ms left over; cutting toward zero would land in 1970 with a negative
// fraction.
TEST(LoggerTimestamp, Forms) {
    struct Case {
        system_clock::time_point time;
        const char* expected;
    };
    const Case cases[] = {
        {system_clock::time_point{}, "1970-01-01T00:00:00.000Z"},
        {example_time, "2025-12-14T21:08:01.123Z"},
        // Parts below the millisecond are cut, never rounded up into the next second.
        {sys_days{2024y / February / 29} + 23h + 59min + 59s + 999ms + 999us, "2024-02-29T23:59:59.999Z"},
        {sys_days{2000y / January / 1} + 5ms, "2000-01-01T00:00:00.005Z"},
        {sys_days{1969y / December / 31} + 23h + 59min + 59s + 500ms, "1969-12-31T23:59:59.500Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_timestamp(c.time), c.expected);
    }
}

// Level names are padded to five characters, so the targets line up: "INFO" gets one more blank
// than "ERROR". Every line break in the message is followed by four blanks, which sets
// continuation lines apart from new entries. This holds for a trailing break too, so "ends\n"
// produces a last line of blanks alone.
TEST(LoggerLine, PlainForms) {
    struct Case {
        Level level;
        const char* target;
        const char* message;
        const char* expected;
    };
    const Case cases[] = {
        {Level::Info, "horavelle_core::app", "Update interval: 1000 ms",
         "[2025-12-14T21:08:01.123Z INFO  horavelle_core::app] Update interval: 1000 ms\n"},
        {Level::Error, "horavelle_windows", "x", "[2025-12-14T21:08:01.123Z ERROR horavelle_windows] x\n"},
        {Level::Warn, "t", "x", "[2025-12-14T21:08:01.123Z WARN  t] x\n"},
        {Level::Debug, "t", "x", "[2025-12-14T21:08:01.123Z DEBUG t] x\n"},
        {Level::Trace, "t", "x", "[2025-12-14T21:08:01.123Z TRACE t] x\n"},
        // A message without text still ends in the blank after the bracket.
        {Level::Info, "horavelle_core::app", "", "[2025-12-14T21:08:01.123Z INFO  horavelle_core::app] \n"},
        {Level::Warn, "t", "first\nsecond\nthird", "[2025-12-14T21:08:01.123Z WARN  t] first\n    second\n    third\n"},
        {Level::Warn, "t", "ends\n", "[2025-12-14T21:08:01.123Z WARN  t] ends\n    \n"},
        {Level::Warn, "t", "\n\n", "[2025-12-14T21:08:01.123Z WARN  t] \n    \n    \n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_line(example_time, c.level, c.target, c.message, false), c.expected) << c.message;
    }
}

// Each coloured piece closes with its own reset, so no colour runs into the target or message. The
// padding of WARN and INFO comes after the reset, outside the colour.
TEST(LoggerLine, ColouredFormsColourOnlyBracketsAndLevel) {
    struct Case {
        Level level;
        const char* expected;
    };
    const Case cases[] = {
        {Level::Error, "\x1b[90m[\x1b[0m2025-12-14T21:08:01.123Z \x1b[1;31mERROR\x1b[0m t\x1b[90m]\x1b[0m a\n    b\n"},
        {Level::Warn, "\x1b[90m[\x1b[0m2025-12-14T21:08:01.123Z \x1b[33mWARN\x1b[0m  t\x1b[90m]\x1b[0m a\n    b\n"},
        {Level::Info, "\x1b[90m[\x1b[0m2025-12-14T21:08:01.123Z \x1b[32mINFO\x1b[0m  t\x1b[90m]\x1b[0m a\n    b\n"},
        {Level::Debug, "\x1b[90m[\x1b[0m2025-12-14T21:08:01.123Z \x1b[34mDEBUG\x1b[0m t\x1b[90m]\x1b[0m a\n    b\n"},
        {Level::Trace, "\x1b[90m[\x1b[0m2025-12-14T21:08:01.123Z \x1b[36mTRACE\x1b[0m t\x1b[90m]\x1b[0m a\n    b\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_line(example_time, c.level, "t", "a\nb", true), c.expected);
    }
}

}  // namespace
