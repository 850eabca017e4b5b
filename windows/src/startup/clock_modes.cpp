#include "startup/clock_modes.hpp"

#include "builtin_face/builtin_face.hpp"
#include "horavelle_core/app.hpp"
#include "horavelle_platform/log.hpp"
#include "horavelle_platform/window.hpp"
#include "startup/face_failure_watch.hpp"
#include "startup/preview_target.hpp"
#include "startup/settings_assembly.hpp"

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

Outcome run_clock(std::span<const std::string> arguments, ClockMode mode) {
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
