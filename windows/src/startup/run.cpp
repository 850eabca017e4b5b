/*
 * Picks the mode from the arguments and hands control to the one function that runs it, whose
 * outcome is returned unchanged.
 */
#include "startup/run.hpp"

#include "builtin_face/builtin_face.hpp"
#include "command_line/mode.hpp"
#include "config_dialog/mode/dialog_module_loader.hpp"
#include "config_dialog/mode/settings_mode.hpp"
#include "startup/clock_modes.hpp"

namespace horavelle_windows::startup {

command_line::Outcome run(std::span<const std::string> arguments) {
    switch (command_line::choose_mode(arguments)) {
    case command_line::Mode::SettingsDialog:
        // The command line's overrides are for clocks only.
        return config_dialog::run_settings_dialog_mode(
            {builtin_face::BUILTIN_FACE_NAME, builtin_face::FACE_VERSION, builtin_face::FACE_LEGAL_NOTICE,
             builtin_face::BUILTIN_FACE_OPTIONS},
            config_dialog::module_dialog());
    case command_line::Mode::Preview:
        // The arguments go on whole: `run_preview` and `run_face_file` check for themselves that
        // the ones they need are there.
        return run_preview(arguments);
    case command_line::Mode::FaceFile:
        return run_face_file(arguments);
    case command_line::Mode::Screensaver:
        // Leaves the switch for the return below, which gives the function a result on every path.
        break;
    }
    return run_screensaver(arguments);
}

}  // namespace horavelle_windows::startup
