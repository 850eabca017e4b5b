/*
 * Turns the preview argument into a parent window and its size, with the size lookup passed in so
 * that the parsing and the fallback work without an X server.
 */
#include "startup/preview_target.hpp"

#include "command_line/preview_handle.hpp"
#include "horavelle_platform/log.hpp"
#include "horavelle_platform/window_x11.hpp"

namespace horavelle_windows::startup {

namespace {
constexpr horavelle_platform::log::Target logger{"horavelle_windows"};
}  // namespace

std::optional<horavelle_core::app::PreviewTarget> preview_target(std::string_view argument,
                                                                 const WindowSizeQuery& window_size) {
    const auto handle = command_line::parse_preview_handle(argument);
    // Both failures fall through to the one error below; only the size lookup adds its reason, at
    // debug level. The caller gets no target in either case and has to cope without a parent.
    if (handle) {
        if (const auto size = window_size(*handle)) {
            return horavelle_core::app::PreviewTarget{*handle, command_line::preview_extent(size->width),
                                                      command_line::preview_extent(size->height)};
        } else {
            logger.debug("No client size for window {}: {}", *handle, size.error());
        }
    }
    logger.error("Invalid preview window handle: {}", argument);
    return std::nullopt;
}

std::optional<horavelle_core::app::PreviewTarget> preview_target(std::string_view argument) {
    return preview_target(argument, horavelle_platform::window::x11_window_size);
}

}  // namespace horavelle_windows::startup
