/*
 * Checks by table how the logger chooses between coloured and plain output. The first test turns
 * an optional string into a ColourStyle, and the second combines such a style with a destination
 * and a set of variables into a yes or no. The variables are passed in as values, so the
 * environment of the test run has no part in the result. EXPECT_EQ prints the row's value or name
 * and lets the loop go on, so one run shows every row that fails.
 */
#include "logger/colour.hpp"

#include <gtest/gtest.h>

namespace {

using horavelle_windows::logger::ColourStyle;
using horavelle_windows::logger::ColourVariables;
using horavelle_windows::logger::Destination;
using horavelle_windows::logger::parse_colour_style;
using horavelle_windows::logger::use_colour;

// Matching is case-sensitive, and an unknown value is not an error: "Always" and "NEVER" end up as
// Auto, just as an empty or unset value does.
TEST(LoggerColour, StyleNamesAreExact) {
    const std::pair<std::optional<std::string>, ColourStyle> cases[] = {
        {"always", ColourStyle::Always}, {"never", ColourStyle::Never}, {"Always", ColourStyle::Auto},
        {"NEVER", ColourStyle::Auto},    {"auto", ColourStyle::Auto},   {"", ColourStyle::Auto},
        {std::nullopt, ColourStyle::Auto},
    };
    for (const auto& [value, style] : cases) {
        EXPECT_EQ(parse_colour_style(value), style) << value.value_or("<unset>");
    }
}

// Always and Never settle the answer alone. Under Auto a file refuses colour even with
// CLICOLOR_FORCE; after that a non-empty NO_COLOR refuses it, and then a non-empty CLICOLOR_FORCE
// grants it, even on a pipe.
TEST(LoggerColour, Rules) {
    constexpr Destination file{.file = true, .terminal = false};
    constexpr Destination terminal{.file = false, .terminal = true};
    constexpr Destination pipe{.file = false, .terminal = false};
    const std::nullopt_t unset = std::nullopt;
    struct Case {
        const char* name;
        ColourStyle style;
        Destination destination;
        ColourVariables variables;
        bool colour;
    };
    // TERM=dumb turns colour off on a terminal unless CLICOLOR or CI is present. For those two
    // being set is enough, even to "", whereas an empty NO_COLOR or CLICOLOR_FORCE counts as
    // unset.
    const Case cases[] = {
        {"always in a file", ColourStyle::Always, file, {}, true},
        {"always on a pipe, NO_COLOR", ColourStyle::Always, pipe, {.no_color = "1"}, true},
        {"never on a terminal, CLICOLOR_FORCE", ColourStyle::Never, terminal, {.clicolor_force = "1"}, false},
        {"auto in a file, CLICOLOR_FORCE", ColourStyle::Auto, file, {.clicolor_force = "1"}, false},
        {"auto on a terminal", ColourStyle::Auto, terminal, {}, true},
        {"auto on a pipe", ColourStyle::Auto, pipe, {}, false},
        {"NO_COLOR", ColourStyle::Auto, terminal, {.no_color = "1"}, false},
        {"empty NO_COLOR is ignored", ColourStyle::Auto, terminal, {.no_color = ""}, true},
        {"NO_COLOR beats CLICOLOR_FORCE", ColourStyle::Auto, pipe, {.no_color = "1", .clicolor_force = "1"}, false},
        {"CLICOLOR_FORCE on a pipe", ColourStyle::Auto, pipe, {.clicolor_force = "1"}, true},
        {"CLICOLOR_FORCE beats CLICOLOR=0", ColourStyle::Auto, pipe, {.clicolor_force = "1", .clicolor = "0"}, true},
        {"empty CLICOLOR_FORCE is ignored", ColourStyle::Auto, terminal, {.clicolor_force = "", .clicolor = "0"},
         false},
        {"CLICOLOR=0", ColourStyle::Auto, terminal, {.clicolor = "0"}, false},
        {"CLICOLOR=1 on a pipe", ColourStyle::Auto, pipe, {.clicolor = "1"}, false},
        {"TERM unset", ColourStyle::Auto, terminal, {.term = unset}, true},
        {"TERM xterm", ColourStyle::Auto, terminal, {.term = "xterm-256color"}, true},
        {"TERM dumb", ColourStyle::Auto, terminal, {.term = "dumb"}, false},
        {"TERM dumb, CLICOLOR=1", ColourStyle::Auto, terminal, {.clicolor = "1", .term = "dumb"}, true},
        {"TERM dumb, CLICOLOR empty", ColourStyle::Auto, terminal, {.clicolor = "", .term = "dumb"}, true},
        {"TERM dumb, CI", ColourStyle::Auto, terminal, {.term = "dumb", .ci = ""}, true},
        {"TERM dumb, CI on a pipe", ColourStyle::Auto, pipe, {.term = "dumb", .ci = "true"}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(use_colour(c.style, c.destination, c.variables), c.colour) << c.name;
    }
}

}  // namespace
