#pragma once
// The three modes that show a clock: full screen with the built-in face, full
// screen with a face file, and the preview inside another window.

#include "command_line/startup_error.hpp"

#include <cstdint>
#include <span>
#include <string>

namespace horavelle_windows::startup {

// How often a clock that asks for nothing else is drawn.
inline constexpr std::uint64_t UPDATE_INTERVAL_MS = 1000;

// Each takes the command line after the program name and runs until the event
// loop ends. The outcome is status 0 after a normal end, 1 when the face could
// not be built or prepared, or the error that kept the clock from starting
// (no event loop, a face file whose format is refused, an error of the loop).

// Full screen with the built-in face, the cursor hidden; ends on input.
command_line::Outcome run_screensaver(std::span<const std::string> arguments);

// As the screen saver, with the face file that the first argument names and
// the built-in face's settings (without an argument: the screen saver).
command_line::Outcome run_face_file(std::span<const std::string> arguments);

// The built-in face in a child window of the window whose handle is the second
// argument (a plain window when that handle is unusable). Without a second
// argument: "Preview mode requires window handle" at error level and status 1,
// before anything else is made. Ends when the window is closed or its parent goes.
command_line::Outcome run_preview(std::span<const std::string> arguments);

}  // namespace horavelle_windows::startup
