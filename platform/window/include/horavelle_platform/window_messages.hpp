#pragma once
// What SDL and the Wayland client library say, through our log.
//
// Both write to the standard error stream on their own (SDL's log, and
// libwayland's "error: XDG_RUNTIME_DIR is invalid or not set in the
// environment." when SDL looks for a Wayland display that is not there). After
// route_window_messages() SDL's messages go to the log under "sdl::<category>"
// ("sdl::video", "sdl::application", ...; "sdl::custom" for the others) at
// their own levels (verbose as trace, critical as error), and libwayland's
// under "wayland" at warn level: SDL goes on without a Wayland display, so
// what it says is no failure of ours. Each SDL category is set to pass exactly
// the levels that the installed sink lets through, so call it after the sink
// is installed and before SDL starts.

#include "horavelle_platform/log.hpp"

#include <string_view>

namespace horavelle_platform::window {

void route_window_messages();

// The log target of an SDL log category.
std::string_view sdl_log_target(int category);

// The log level of an SDL log priority.
log::Level sdl_log_level(int priority);

}  // namespace horavelle_platform::window
