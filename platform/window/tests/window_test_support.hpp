#pragma once
// Test helpers: an application handler made of lambdas, a run with a deadline,
// and a private X server.

#include "horavelle_platform/window.hpp"
#include "horavelle_platform/leak_check.hpp"
#include "support/xvfb.hpp"

#include <SDL.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace horavelle_window_test {

namespace hw = horavelle_platform::window;
using Clock = std::chrono::steady_clock;

// Calls its lambdas and notes every callback in `trace` ("resumed",
// "about_to_wait", or the event's name).
struct ScriptedHandler : hw::ApplicationHandler {
    std::function<void(hw::ActiveEventLoop&)> on_resumed;
    std::function<void(hw::ActiveEventLoop&, hw::WindowId, const hw::WindowEvent&)> on_event;
    std::function<void(hw::ActiveEventLoop&)> on_about_to_wait;
    std::vector<std::string> trace;

    void resumed(hw::ActiveEventLoop& loop) override {
        trace.emplace_back("resumed");
        if (on_resumed) on_resumed(loop);
    }
    void window_event(hw::ActiveEventLoop& loop, hw::WindowId id, const hw::WindowEvent& event) override {
        trace.emplace_back(hw::event_name(event));
        if (on_event) on_event(loop, id, event);
    }
    void about_to_wait(hw::ActiveEventLoop& loop) override {
        trace.emplace_back("about_to_wait");
        if (on_about_to_wait) on_about_to_wait(loop);
    }
};

// Runs `handler` on `loop`, ending the loop (and reporting false) when it has
// not ended by itself within `limit`. The limit only ends a run that would
// never end: the runs of the tests take a fraction of a second.
bool run_within(hw::EventLoop& loop, hw::ApplicationHandler& handler,
                std::chrono::milliseconds limit = std::chrono::seconds(60));

// A wait until an instant ends at that instant, and a wait of a fraction of a
// millisecond does not spin. With `only_timeouts` (no event can come) the
// loop must not wake before the instant at all. Makes a loop of its own for
// each case, on the driver that SDL_VIDEODRIVER names.
void expect_waits_end_at_their_instant(bool only_timeouts);

// A private X server, made DISPLAY with Xvfb::start_as_display().
using horavelle_test::Xvfb;

void use_offscreen_driver();

using horavelle_platform::leak_check::IgnoredAllocations;

// Makes an OpenGL context on `window` (Mesa's GLX keeps a few blocks for good).
inline void* create_gl_context(SDL_Window* window) {
    IgnoredAllocations ignored;
    return SDL_GL_CreateContext(window);
}

}  // namespace horavelle_window_test
