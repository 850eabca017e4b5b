#pragma once
// The whole program after the logger is installed: the command line's mode, run.

#include "command_line/startup_error.hpp"

#include <span>
#include <string>

namespace horavelle_windows::startup {

// `arguments` is the command line after the program name. The settings dialog
// gives its own status; the clock modes' outcomes are those of clock_modes.hpp.
command_line::Outcome run(std::span<const std::string> arguments);

}  // namespace horavelle_windows::startup
