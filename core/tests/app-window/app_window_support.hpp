#pragma once
// Test helpers: an App run on the real event loop with a hook after each of
// its about_to_wait calls, a private X server, and screenshots of X windows.

#include "horavelle_core/app.hpp"
#include "support/log_capture.hpp"
#include "support/xvfb.hpp"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace horavelle_app_window_test {

namespace hw = horavelle_platform::window;
using horavelle_core::app::App;
using Clock = std::chrono::steady_clock;

// Forwards every callback to the App; after each about_to_wait calls `hook`
// (unless the loop is ending), and ends the loop when `limit` has passed.
struct AppDriver final : hw::ApplicationHandler {
    App& app;
    std::function<void(hw::ActiveEventLoop&)> hook;
    Clock::time_point give_up;
    bool timed_out = false;

    AppDriver(App& app, std::chrono::seconds limit) : app(app), give_up(Clock::now() + limit) {}

    void resumed(hw::ActiveEventLoop& loop) override { app.resumed(loop); }
    void window_event(hw::ActiveEventLoop& loop, hw::WindowId id, const hw::WindowEvent& event) override {
        app.window_event(loop, id, event);
    }
    void about_to_wait(hw::ActiveEventLoop& loop) override {
        app.about_to_wait(loop);
        if (loop.exiting()) return;
        if (Clock::now() > give_up) {
            timed_out = true;
            loop.exit();
            return;
        }
        if (hook) hook(loop);
    }
};

// The built-in face with its option table's defaults.
App builtin_app();

// Whether a message with this text (exactly, or as its start) was logged.
bool logged(const horavelle_test::LogCapture& capture, std::string_view text, bool prefix = false);
int count_logged(const horavelle_test::LogCapture& capture, std::string_view prefix);

// Asks SDL to close the App's window, as a window manager would.
void request_close(const App& app);

// A private X server, made DISPLAY with Xvfb::start_as_display().
using horavelle_test::Xvfb;

// A connection of the test's own to DISPLAY.
struct XConnection {
    ::Display* display = nullptr;
    XConnection() : display(XOpenDisplay(nullptr)) {}
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;
    ~XConnection() {
        if (display != nullptr) XCloseDisplay(display);
    }
};

// The window's pixels as 0x00RRGGBB, rows from the top.
std::vector<std::uint32_t> screenshot(::Display* display, ::Window window, std::uint32_t width,
                                      std::uint32_t height);
void save_png(const std::vector<std::uint32_t>& pixels, std::uint32_t width, std::uint32_t height,
              std::string_view name);

}  // namespace horavelle_app_window_test
