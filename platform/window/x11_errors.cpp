/*
 * Keeps failed X requests from ending the process: an error goes to the innermost trap for its
 * display, or to the debug log when no trap matches. Traps form a stack linked through outer_ with
 * active_trap on top, so they must end in the reverse order of their creation. Xlib delivers
 * errors late, which is why a trap syncs at both ends of its life.
 */
#include "x11_errors.hpp"

#include "horavelle_platform/log.hpp"

#include <X11/Xlib.h>

namespace horavelle_platform::window::detail {

// Declared outside the unnamed namespace so that it is the very function XErrorTrap befriends.
int handle_x_error(_XDisplay* display, void* event);

namespace {

constexpr horavelle_platform::log::Target logger{"horavelle_platform::window"};

// The innermost trap; traps live on the thread that runs the event loop.
XErrorTrap* active_trap = nullptr;

std::string describe(Display* display, int code) {
    char text[256] = {};
    XGetErrorText(display, code, text, sizeof text);
    return text;
}

int on_x_error(Display* display, XErrorEvent* error) { return handle_x_error(display, error); }

}  // namespace

int handle_x_error(_XDisplay* display, void* event) {
    const auto* error = static_cast<const XErrorEvent*>(event);
    for (XErrorTrap* trap = active_trap; trap != nullptr; trap = trap->outer_) {
        if (trap->display_ == display) {
            // Keeps the first error, as later ones are often its consequences; X error codes start
            // at 1, so 0 can mean none.
            if (trap->error_code_ == 0) trap->error_code_ = error->error_code;
            return 0;
        }
    }
    if (logger.enabled(horavelle_platform::log::Level::Debug)) {
        logger.debug("X error ignored: {} (request {}.{}, resource {:#x})", describe(display, error->error_code),
                     error->request_code, error->minor_code, error->resourceid);
    }
    return 0;
}

void install_forgiving_x_error_handler() { XSetErrorHandler(on_x_error); }

XErrorTrap::XErrorTrap(_XDisplay* display) : display_(display), outer_(active_trap) {
    // Errors of earlier requests belong to whoever made them.
    XSync(display_, False);
    previous_handler_ = reinterpret_cast<void*>(XSetErrorHandler(on_x_error));
    active_trap = this;
}

XErrorTrap::~XErrorTrap() {
    // Comes before the trap is unlinked, so that errors still on their way land here and not in
    // the outer trap.
    XSync(display_, False);
    active_trap = outer_;
    XSetErrorHandler(reinterpret_cast<XErrorHandler>(previous_handler_));
}

bool XErrorTrap::sync_ok() {
    XSync(display_, False);
    return error_code_ == 0;
}

std::string XErrorTrap::error_text() const {
    return error_code_ == 0 ? std::string() : describe(display_, error_code_);
}

}  // namespace horavelle_platform::window::detail
