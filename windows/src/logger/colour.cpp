/*
 * Decides whether log lines carry colour codes: an explicit style settles it, otherwise the
 * destination and the environment variables are tried in a fixed order where the first rule that
 * applies wins.
 */
#include "logger/colour.hpp"

namespace horavelle_windows::logger {

namespace {

// A variable set to an empty text counts as not set.
bool set_and_not_empty(const std::optional<std::string>& value) { return value && !value->empty(); }

}  // namespace

ColourStyle parse_colour_style(const std::optional<std::string>& value) {
    if (value == "always") return ColourStyle::Always;
    if (value == "never") return ColourStyle::Never;
    return ColourStyle::Auto;
}

bool use_colour(ColourStyle style, Destination destination, const ColourVariables& variables) {
    switch (style) {
        case ColourStyle::Always: return true;
        case ColourStyle::Never: return false;
        case ColourStyle::Auto: break;
    }
    // The order is the precedence: with both NO_COLOR and CLICOLOR_FORCE non-empty the answer is
    // no, while CLICOLOR_FORCE alone gives colour even without a terminal.
    if (destination.file) return false;
    if (set_and_not_empty(variables.no_color)) return false;
    if (set_and_not_empty(variables.clicolor_force)) return true;
    if (variables.clicolor == "0") return false;
    if (!destination.terminal) return false;
    if (variables.term != "dumb") return true;
    // A dumb terminal gets colours only when asked for (CLICOLOR is not "0" here).
    return variables.clicolor.has_value() || variables.ci.has_value();
}

}  // namespace horavelle_windows::logger
