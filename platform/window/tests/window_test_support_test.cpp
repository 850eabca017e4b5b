// Support code for the window tests (in a *_test.cpp file so that the test
// program builds it).
#include "window_test_support.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace horavelle_window_test {
namespace {

// Ends the loop at the deadline: forwards every callback and never lets the
// loop sleep past the deadline.
struct DeadlineHandler : hw::ApplicationHandler {
    hw::ApplicationHandler& inner;
    Clock::time_point deadline;
    bool timed_out = false;

    DeadlineHandler(hw::ApplicationHandler& inner, Clock::time_point deadline) : inner(inner), deadline(deadline) {}

    void check(hw::ActiveEventLoop& loop) {
        if (Clock::now() >= deadline) {
            timed_out = true;
            loop.exit();
            return;
        }
        const hw::ControlFlow flow = loop.control_flow();
        if (flow.kind() == hw::ControlFlow::Kind::Wait ||
            (flow.kind() == hw::ControlFlow::Kind::WaitUntil && flow.instant() > deadline)) {
            loop.set_control_flow(hw::ControlFlow::wait_until(deadline));
        }
    }
    void resumed(hw::ActiveEventLoop& loop) override { inner.resumed(loop); }
    void window_event(hw::ActiveEventLoop& loop, hw::WindowId id, const hw::WindowEvent& event) override {
        inner.window_event(loop, id, event);
    }
    void about_to_wait(hw::ActiveEventLoop& loop) override {
        inner.about_to_wait(loop);
        if (!loop.exiting()) check(loop);
    }
};

}  // namespace

bool run_within(hw::EventLoop& loop, hw::ApplicationHandler& handler, std::chrono::milliseconds limit) {
    DeadlineHandler guarded(handler, Clock::now() + limit);
    auto result = loop.run(guarded);
    return result.has_value() && !guarded.timed_out;
}

void expect_waits_end_at_their_instant(bool only_timeouts) {
    using namespace std::chrono_literals;
    for (const auto wait : {300us, 1500us, 25000us}) {
        SCOPED_TRACE(wait.count());
        auto loop = hw::EventLoop::create();
        ASSERT_TRUE(loop.has_value());
        ScriptedHandler timed;
        // With a window, as in the program: SDL then waits on the display's
        // connection rather than by polling.
        std::shared_ptr<hw::Window> window;
        timed.on_resumed = [&](hw::ActiveEventLoop& active) {
            auto made = active.create_window({.visible = false});
            ASSERT_TRUE(made.has_value()) << made.error();
            window = *made;
        };
        std::optional<Clock::time_point> target;
        Clock::time_point last;
        int wakes_before = 0;
        timed.on_about_to_wait = [&](hw::ActiveEventLoop& active) {
            last = Clock::now();
            if (!target) {
                target = last + wait;
                active.set_control_flow(hw::ControlFlow::wait_until(*target));
            } else if (last >= *target) {
                active.exit();
            } else {
                ++wakes_before;
            }
        };
        ASSERT_TRUE(run_within(*loop, timed));
        // Generous: on two cores busy with two spinning loops and four copies
        // of this test, wake-ups came at most 17 ms late.
        EXPECT_LT(last - *target, 250ms);
        if (only_timeouts) {
            EXPECT_EQ(wakes_before, 0);
        } else {
            // The X events of the new window (property changes) come in a few
            // iterations of their own, a hundred or more on a busy machine; a
            // spin would make tens of thousands over the longest wait.
            EXPECT_LE(wakes_before, 1000);
        }
    }
}

void use_offscreen_driver() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }

}  // namespace horavelle_window_test
