#pragma once
// The window a preview is drawn in, from the handle given on the command line.

#include "horavelle_core/app.hpp"
#include "horavelle_platform/window.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace horavelle_windows::startup {

// The client size of a native window, or why it cannot be had.
using WindowSizeQuery =
    std::function<std::expected<horavelle_platform::window::PhysicalSize, std::string>(std::uint64_t window)>;

// The preview's parent: the handle read from `argument` with the window's
// client size (each side at least 1). A handle that does not parse, or a
// window whose size cannot be had, logs "Invalid preview window handle: {}"
// with the argument as typed, at error level, and gives none.
std::optional<horavelle_core::app::PreviewTarget> preview_target(std::string_view argument,
                                                                 const WindowSizeQuery& window_size);

// The same, asking the X server that DISPLAY names.
std::optional<horavelle_core::app::PreviewTarget> preview_target(std::string_view argument);

}  // namespace horavelle_windows::startup
