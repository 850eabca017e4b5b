/*
 * Reads the size of any window on the default X display, over a connection opened for this one
 * call. The id is checked before a connection is made, the request runs under an error trap, and
 * each failure comes back as text.
 */
#include "horavelle_platform/window_x11.hpp"

#include "x11_errors.hpp"

#include <X11/Xlib.h>
#include <fmt/format.h>

#include <algorithm>
#include <memory>

namespace horavelle_platform::window {
namespace {

// X resource ids have 29 bits.
constexpr std::uint64_t max_x_resource_id = 0x1FFFFFFF;

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

}  // namespace

std::expected<PhysicalSize, std::string> x11_window_size(std::uint64_t window_id) {
    if (window_id == 0 || window_id > max_x_resource_id) {
        return std::unexpected(fmt::format("{} is not an X window id", window_id));
    }
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        // The name XOpenDisplay tried, which for a null argument comes from the DISPLAY
        // environment variable.
        const char* name = XDisplayName(nullptr);
        return std::unexpected(fmt::format("cannot open the X display '{}'", name != nullptr ? name : ""));
    }
    XWindowAttributes attributes{};
    // Declared after `display` so that it is destroyed first: its destructor still syncs on the
    // open connection.
    detail::XErrorTrap trap(display.get());
    const Status status = XGetWindowAttributes(display.get(), static_cast<::Window>(window_id), &attributes);
    if (!trap.sync_ok() || status == 0) {
        const std::string cause = trap.error_text();
        return std::unexpected(fmt::format("X window {:#x} cannot be read: {}", window_id,
                                           cause.empty() ? std::string("no such window") : cause));
    }
    // Clamped before the cast, since -1 would turn into 4294967295.
    return PhysicalSize{static_cast<std::uint32_t>(std::max(attributes.width, 0)),
                        static_cast<std::uint32_t>(std::max(attributes.height, 0))};
}

}  // namespace horavelle_platform::window
