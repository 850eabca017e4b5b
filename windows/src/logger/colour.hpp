#pragma once
// Whether the log is written with colours.

#include <optional>
#include <string>
#include <string_view>

namespace horavelle_windows::logger {

enum class ColourStyle { Auto, Always, Never };

// Exactly "always" or "never"; anything else, or nothing, is automatic.
ColourStyle parse_colour_style(const std::optional<std::string>& value);

// The usual terminal colour-control variables, as found in the environment.
struct ColourVariables {
    std::optional<std::string> no_color = std::nullopt;        // NO_COLOR
    std::optional<std::string> clicolor_force = std::nullopt;  // CLICOLOR_FORCE
    std::optional<std::string> clicolor = std::nullopt;        // CLICOLOR
    std::optional<std::string> term = std::nullopt;            // TERM
    std::optional<std::string> ci = std::nullopt;              // CI
};

// Where the log goes, as far as colours care.
struct Destination {
    bool file = false;      // a log file rather than the standard error stream
    bool terminal = false;  // the standard error stream is a terminal
};

bool use_colour(ColourStyle style, Destination destination, const ColourVariables& variables);

}  // namespace horavelle_windows::logger
