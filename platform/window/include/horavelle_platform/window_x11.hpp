#pragma once
// Questions to the X server that need no event loop.

#include "horavelle_platform/window.hpp"

#include <cstdint>
#include <expected>
#include <string>

namespace horavelle_platform::window {

// The client size of the X11 window with this id on the display that DISPLAY
// names, through a connection of its own. An id that is 0 or wider than an X
// resource id, a window that does not exist and a missing display give a
// message; the X error is caught, so a bad id never ends the process.
std::expected<PhysicalSize, std::string> x11_window_size(std::uint64_t window_id);

}  // namespace horavelle_platform::window
