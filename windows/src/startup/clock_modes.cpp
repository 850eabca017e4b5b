#include "startup/clock_modes.hpp"

#include "builtin_face/builtin_face.hpp"
#include "horavelle_core/app.hpp"
#include "horavelle_platform/log.hpp"
#include "horavelle_platform/window.hpp"
#include "horavelle_platform/window_close.hpp"
#include "startup/face_failure_watch.hpp"
#include "startup/preview_target.hpp"
#include "startup/settings_assembly.hpp"
#include "startup/termination_watch.hpp"

#include <optional>
#include <utility>

namespace horavelle_windows::startup {

namespace {

constexpr horavelle_platform::log::Target logger{"horavelle_windows"};

namespace hw = horavelle_platform::window;
using horavelle_core::app::App;
using command_line::OtherIoError;
using command_line::Outcome;

enum class ClockMode { Screensaver, FaceFile, Preview };

// SIGINT and SIGTERM close the windows, and end the process a moment later even
// when the main thread cannot come back to the loop for long (building a face,
// a slow frame). Before anything starts a thread: SDL, the GPU driver, the
// face's workers all inherit the blocked signals.
void watch_termination() {
    auto watching = watch_termination_signals({.status = 0, .request_close = [] {
        hw::request_close_from_any_thread();
    }});
    if (!watching) {
        // SDL's own handlers turn the signals into a close request, as far as
        // the loop gets to it.
        logger.warn("{}", watching.error());
        return;
    }
    hw::leave_termination_signals_to_process();
}

Outcome run_clock(std::span<const std::string> arguments, ClockMode mode) {
    watch_termination();
    auto created = hw::EventLoop::create();
    if (!created) return std::unexpected(std::move(created.error()));
    std::optional<hw::EventLoop> loop(std::move(*created));

    auto made = mode == ClockMode::FaceFile ? App::create(arguments.front(), UPDATE_INTERVAL_MS)
                                            : App::from_svg(std::string(builtin_face::BUILTIN_FACE_SVG),
                                                            UPDATE_INTERVAL_MS);
    if (!made) {
        loop.reset();
        return std::unexpected(OtherIoError{std::move(made.error())});
    }
    std::optional<App> app(std::move(*made));
    app->set_settings(assemble_settings(arguments, builtin_face::BUILTIN_FACE_NAME, builtin_face::BUILTIN_FACE_OPTIONS));

    if (mode == ClockMode::Preview) {
        app->preview = preview_target(arguments[1]);
    } else {
        // Once, for the rest of the process.
        loop->hide_cursor();
        app->fullscreen = true;
        app->exit_on_input = true;
    }

    FaceFailureWatch watch(*app);
    auto ran = loop->run(watch);
    // The loop goes first, then the clock with its window.
    loop.reset();
    app.reset();
    if (!ran) return std::unexpected(std::move(ran.error()));
    return watch.face_failed() ? 1 : 0;
}

}  // namespace

Outcome run_screensaver(std::span<const std::string> arguments) { return run_clock(arguments, ClockMode::Screensaver); }

Outcome run_face_file(std::span<const std::string> arguments) {
    if (arguments.empty()) return run_screensaver(arguments);
    return run_clock(arguments, ClockMode::FaceFile);
}

Outcome run_preview(std::span<const std::string> arguments) {
    if (arguments.size() < 2) {
        logger.error("Preview mode requires window handle");
        return 1;
    }
    return run_clock(arguments, ClockMode::Preview);
}

}  // namespace horavelle_windows::startup
