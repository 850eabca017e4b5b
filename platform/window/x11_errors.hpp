#pragma once
// X errors that never end the process.
//
// Xlib's default error handler prints the error and exits. A preview window lives
// inside a window of another program that may vanish at any moment, after which
// every request about it fails; those errors must not kill the screen saver.

#include <string>

struct _XDisplay;

namespace horavelle_platform::window::detail {

// Makes the process-wide X error handler one that logs each error at debug
// level and goes on. Idempotent; call it after SDL's video subsystem started
// (SDL puts its own handler in place then).
void install_forgiving_x_error_handler();

// While alive, errors of requests on `display` are kept here instead of being
// logged; the handler that was in place before comes back afterwards. Scopes
// nest. For the thread that uses `display` only.
class XErrorTrap {
public:
    explicit XErrorTrap(_XDisplay* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // Waits until the server has answered every request made so far; true when
    // none of them failed since the trap was set (or last checked).
    bool sync_ok();
    // The first error caught, as Xlib words it ("BadWindow (invalid Window
    // parameter)"), or empty.
    std::string error_text() const;

private:
    friend int handle_x_error(_XDisplay*, void*);
    _XDisplay* display_;
    void* previous_handler_;
    XErrorTrap* outer_;
    int error_code_ = 0;
};

}  // namespace horavelle_platform::window::detail
