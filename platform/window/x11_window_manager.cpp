#include "x11_window_manager.hpp"

#include "x11_errors.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>

namespace horavelle_platform::window::detail {
namespace {

// The window that `window`'s check property names, if it names one.
std::optional<::Window> check_window_of(Display* display, ::Window window, Atom check) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::optional<::Window> named;
    if (XGetWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &remaining,
                           &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1 && data != nullptr) {
        named = reinterpret_cast<const ::Window*>(data)[0];
    }
    if (data != nullptr) XFree(data);
    return named;
}

}  // namespace

bool x11_window_manager_running(_XDisplay* display) {
    if (display == nullptr) return false;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    // A manager that ended leaves the root's property behind, naming a window
    // that is gone: asking that window fails, which the trap keeps quiet.
    XErrorTrap trap(display);
    const auto named = check_window_of(display, DefaultRootWindow(display), check);
    if (!named) return false;
    const auto confirmed = check_window_of(display, *named, check);
    return trap.sync_ok() && confirmed == named;
}

}  // namespace horavelle_platform::window::detail
