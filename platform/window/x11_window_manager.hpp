#pragma once
// Whether a window manager runs on an X display.

struct _XDisplay;

namespace horavelle_platform::window::detail {

// True when a window manager that follows the extended window manager hints
// (as every desktop's does) runs on `display`'s default screen: the root window
// names a check window that names itself. Full-screen requests are messages to
// that manager; without one nobody answers them.
bool x11_window_manager_running(_XDisplay* display);

}  // namespace horavelle_platform::window::detail
