/*
 * Builds the finished text of one log message in memory: bracketed header with time, level and
 * target, then the message. Colour only adds escape sequences around the brackets and the level
 * name, so the visible text is the same either way.
 */
#include "logger/line.hpp"

#include <fmt/format.h>

namespace horavelle_windows::logger {

namespace {

using horavelle_platform::log::Level;
namespace chrono = std::chrono;

constexpr std::string_view reset = "\x1b[0m";
constexpr std::string_view bracket_colour = "\x1b[90m";

std::string_view level_colour(Level level) {
    switch (level) {
        case Level::Error: return "\x1b[1;31m";
        case Level::Warn: return "\x1b[33m";
        case Level::Info: return "\x1b[32m";
        case Level::Debug: return "\x1b[34m";
        case Level::Trace: return "\x1b[36m";
        case Level::Off: break;
    }
    // No colour code for Off; the name is then followed by a plain reset.
    return {};
}

void append_bracket(std::string& out, char bracket, bool colour) {
    if (colour) {
        out += bracket_colour;
        out += bracket;
        out += reset;
    } else {
        out += bracket;
    }
}

}  // namespace

std::string format_timestamp(chrono::system_clock::time_point time) {
    // Floor rounds towards the past even before 1970, so the time left after subtracting the day
    // is never negative. 1.1239 s after midnight becomes 1.123.
    auto ms = chrono::floor<chrono::milliseconds>(time);
    auto day = chrono::floor<chrono::days>(ms);
    chrono::year_month_day date{day};
    chrono::hh_mm_ss clock{ms - day};
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), clock.hours().count(),
                       clock.minutes().count(), clock.seconds().count(), clock.subseconds().count());
}

std::string format_line(chrono::system_clock::time_point time, Level level, std::string_view target,
                        std::string_view message, bool colour) {
    std::string out;
    // The fixed parts take 35 characters with a four-digit year and a level name of at most five
    // letters; colour codes and indentation may make the string grow further.
    out.reserve(40 + target.size() + message.size());
    append_bracket(out, '[', colour);
    out += format_timestamp(time);
    out += ' ';
    std::string_view name = horavelle_platform::log::level_name(level);
    if (colour) {
        out += level_colour(level);
        out += name;
        out += reset;
    } else {
        out += name;
    }
    // Pads the name to five columns, so INFO gets one blank. The size check keeps the unsigned
    // subtraction from wrapping around for a longer name.
    out.append(name.size() < 5 ? 5 - name.size() : 0, ' ');
    out += ' ';
    out += target;
    append_bracket(out, ']', colour);
    out += ' ';
    // Indenting after each newline keeps a continuation from looking like a new entry.
    for (char c : message) {
        out += c;
        if (c == '\n') out += "    ";
    }
    out += '\n';
    return out;
}

}  // namespace horavelle_windows::logger
