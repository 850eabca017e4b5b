/*
 * Replaces Xlib's process-wide error handler with one that writes the error to the debug log and
 * returns, so the program goes on.
 */
#include "startup/x_errors.hpp"

#include "horavelle_core/log.hpp"

#include <X11/Xlib.h>

namespace horavelle_windows::startup {

namespace {

constexpr horavelle_core::log::Target logger{"horavelle_windows"};

int log_x_error(Display* display, XErrorEvent* error) {
    if (logger.enabled(horavelle_core::log::Level::Debug)) {
        char text[256] = {};
        XGetErrorText(display, error->error_code, text, sizeof text);
        logger.debug("X error ignored: {} (request {}.{}, resource {:#x})", text, error->request_code,
                     error->minor_code, error->resourceid);
    }
    // Xlib ignores this value; what matters is that the handler returns instead of exiting.
    return 0;
}

}  // namespace

void keep_x_errors_from_ending_the_process() { XSetErrorHandler(log_x_error); }

}  // namespace horavelle_windows::startup
