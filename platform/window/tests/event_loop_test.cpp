// The event loop on SDL's offscreen driver: callback order, redraws, waits, exit,
// window attributes and the translation of SDL's events.
#include "horavelle_platform/window.hpp"

#include "window_test_support.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <thread>

namespace horavelle_window_test {
namespace {

using namespace std::chrono_literals;

class EventLoopTest : public ::testing::Test {
protected:
    // The driver is chosen first because SDL reads that choice when its video subsystem starts. A
    // failed assertion here ends SetUp, and gtest then skips the test body.
    void SetUp() override {
        use_offscreen_driver();
        auto created = hw::EventLoop::create();
        ASSERT_TRUE(created.has_value()) << created.error().message;
        loop.emplace(std::move(*created));
    }

    // A failure is recorded but does not end the test, since gtest's fatal assertions work only in
    // functions that return void; the caller then gets null. The error is read only when the check
    // fails, because gtest evaluates the streamed part only then.
    std::shared_ptr<hw::Window> make_window(hw::ActiveEventLoop& active, hw::WindowAttributes attributes = {}) {
        auto window = active.create_window(attributes);
        EXPECT_TRUE(window.has_value()) << window.error();
        return window ? *window : nullptr;
    }

    // Optional because SetUp makes the loop and a test may let it go early.
    std::optional<hw::EventLoop> loop;
    // The callbacks capture a test's locals by reference, so they may run only while that test's
    // body does.
    ScriptedHandler handler;
};

// The second request_redraw() finds the flag already set, so the two calls must give a single
// RedrawRequested. It has to arrive although the window was never shown.
TEST_F(EventLoopTest, RedrawRequestedWhileHiddenComesBeforeAboutToWait) {
    std::shared_ptr<hw::Window> window;
    handler.on_resumed = [&](hw::ActiveEventLoop& active) {
        window = make_window(active, {.title = "Hidden", .visible = false});
        window->request_redraw();
        window->request_redraw();  // merges with the first
    };
    handler.on_event = [&](hw::ActiveEventLoop&, hw::WindowId id, const hw::WindowEvent& event) {
        if (std::holds_alternative<hw::RedrawRequested>(event)) {
            EXPECT_EQ(id, window->id());
            EXPECT_FALSE(window->is_visible());
        }
    };
    handler.on_about_to_wait = [&](hw::ActiveEventLoop& active) { active.exit(); };

    ASSERT_TRUE(run_within(*loop, handler));
    std::vector<std::string> redraws_then_wait;
    // Other events may come in between, so only the entries whose order matters are compared. The
    // exact match also proves that the redraw came once.
    for (const auto& entry : handler.trace) {
        if (entry == "RedrawRequested" || entry == "about_to_wait" || entry == "resumed") {
            redraws_then_wait.push_back(entry);
        }
    }
    EXPECT_EQ(redraws_then_wait, (std::vector<std::string>{"resumed", "RedrawRequested", "about_to_wait"}));
}

// Leaving from the first callback must drop what is still pending: neither the requested redraw
// nor an about_to_wait call may follow, which is why the trace holds one entry.
TEST_F(EventLoopTest, ExitEndsTheLoopAtOnceAndALoopRunsOnce) {
    handler.on_resumed = [&](hw::ActiveEventLoop& active) {
        auto window = make_window(active);
        window->request_redraw();
        active.exit();
        EXPECT_TRUE(active.exiting());
    };
    ASSERT_TRUE(run_within(*loop, handler));
    EXPECT_EQ(handler.trace, std::vector<std::string>{"resumed"});

    // The first run used the loop up although it ended early, so the second gives an error rather
    // than calling the handler again.
    auto again = loop->run(handler);
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().kind, hw::EventLoopError::Kind::AlreadyRun);
}

TEST_F(EventLoopTest, WaitUntilWakesAtTheInstantWithoutSpinning) {
    // The helper takes no loop, so the fixture's is let go before it runs.
    loop.reset();
    expect_waits_end_at_their_instant(true);
}

// The wait-until setting stays in force over iterations that do not touch it.
TEST_F(EventLoopTest, WaitUntilIsKeptBetweenIterations) {
    std::shared_ptr<hw::Window> window;
    std::vector<Clock::time_point> wakes;
    Clock::time_point target;
    handler.on_resumed = [&](hw::ActiveEventLoop& active) { window = make_window(active, {.visible = false}); };
    // With the first call at 0 ms, the target is 500 ms. The redraw brings the second call before
    // that, and it sets nothing; the third must then come from the kept instant, at 500 ms or
    // later. If the setting fell back to a plain wait, no timer would bring the third call.
    handler.on_about_to_wait = [&](hw::ActiveEventLoop& active) {
        wakes.push_back(Clock::now());
        if (wakes.size() == 1) {
            // Far enough ahead that the redraw's iteration comes first on a busy
            // machine too, where a woken loop ran up to 17 ms late.
            target = wakes.front() + 500ms;
            active.set_control_flow(hw::ControlFlow::wait_until(target));
            window->request_redraw();  // one more iteration before the instant
        } else if (wakes.size() == 3) {
            active.exit();
        }
    };
    ASSERT_TRUE(run_within(*loop, handler));
    ASSERT_EQ(wakes.size(), 3u);
    EXPECT_LT(wakes[1], target);
    EXPECT_GE(wakes[2], target);
}

TEST_F(EventLoopTest, RedrawRequestedFromAnotherThreadWakesAWaitingLoop) {
    std::shared_ptr<hw::Window> window;
    std::thread requester;
    Clock::time_point asked;
    handler.on_resumed = [&](hw::ActiveEventLoop& active) {
        window = make_window(active, {.visible = false});
        active.set_control_flow(hw::ControlFlow::wait());
        // The pause gives the loop time to fall asleep first. From a foreign thread
        // request_redraw() also pushes the wake event, since setting the flag alone would not end
        // the wait.
        requester = std::thread([&] {
            std::this_thread::sleep_for(50ms);
            asked = Clock::now();
            window->request_redraw();
        });
    };
    handler.on_event = [&](hw::ActiveEventLoop& active, hw::WindowId, const hw::WindowEvent& event) {
        if (std::holds_alternative<hw::RedrawRequested>(event)) {
            // The bound is generous for a busy machine, yet still shows that the request itself
            // ended the wait.
            EXPECT_LT(Clock::now() - asked, 500ms);
            active.exit();
        }
    };
    const bool ended = run_within(*loop, handler);
    // Joined before the result is checked, and whether or not the loop ended in time: destroying a
    // thread that is still joinable would terminate the process.
    requester.join();
    EXPECT_TRUE(ended);
}

TEST_F(EventLoopTest, TheWindowHandleIsRefusedOnOtherThreads) {
    handler.on_resumed = [&](hw::ActiveEventLoop& active) {
        auto window = make_window(active, {.visible = false});
        EXPECT_TRUE(window->sdl_window().has_value());
        // sdl_window() compares the calling thread with the one that made the loop's shared state,
        // so the same window gives its handle above and an error here. Joining at once keeps the
        // captured window alive for the thread.
        std::thread([&] { EXPECT_FALSE(window->sdl_window().has_value()); }).join();
        active.exit();
    };
    ASSERT_TRUE(run_within(*loop, handler));
}

struct SizeCase {
    std::optional<hw::Size> requested;
    hw::PhysicalSize expected;
};

TEST_F(EventLoopTest, InnerSizeFollowsTheAttributes) {
    // No size gives the 800 x 600 default. Logical sizes count as physical pixels here and are
    // rounded to the nearest whole one, so 400.4 becomes 400 and 299.6 becomes 300. A side below 1
    // is raised to 1.
    const SizeCase cases[] = {
        {std::nullopt, {800, 600}},
        {hw::PhysicalSize{320, 240}, {320, 240}},
        {hw::LogicalSize{400.4, 299.6}, {400, 300}},
        {hw::PhysicalSize{0, 0}, {1, 1}},
    };
    handler.on_resumed = [&](hw::ActiveEventLoop& active) {
        for (const auto& c : cases) {
            auto window = make_window(active, {.inner_size = c.requested, .visible = false});
            EXPECT_EQ(window->inner_size(), c.expected);
            EXPECT_DOUBLE_EQ(window->scale_factor(), 1.0);
            EXPECT_FALSE(window->is_visible());
        }
        active.exit();
    };
    ASSERT_TRUE(run_within(*loop, handler));
}

TEST_F(EventLoopTest, BorderlessFullScreenCoversTheMonitorAndReportsTheSize) {
    SDL_Rect bounds{};
    // Needs SDL's video subsystem running, which the loop made in SetUp provides.
    ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0);
    std::shared_ptr<hw::Window> window;
    std::vector<hw::PhysicalSize> sizes;
    handler.on_resumed = [&](hw::ActiveEventLoop& active) {
        window = make_window(active, {.visible = false});
        // Called while the window is still hidden, so that it already covers the monitor when it
        // appears.
        window->set_borderless_fullscreen();
        window->set_visible(true);
    };
    handler.on_event = [&](hw::ActiveEventLoop&, hw::WindowId, const hw::WindowEvent& event) {
        // One change of mode can report several sizes on the way, because position, size and full
        // screen are set one after another; only the last has to be the monitor's.
        if (const auto* resized = std::get_if<hw::Resized>(&event)) sizes.push_back(resized->size);
    };
    handler.on_about_to_wait = [&](hw::ActiveEventLoop& active) { active.exit(); };
    ASSERT_TRUE(run_within(*loop, handler));
    const hw::PhysicalSize full{static_cast<std::uint32_t>(bounds.w), static_cast<std::uint32_t>(bounds.h)};
    EXPECT_EQ(window->inner_size(), full);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back(), full);
    EXPECT_TRUE(window->is_visible());
}

// The loop's own list holds weak pointers, so the test's pointer is the last owner and reset()
// runs the destructor. That puts the id into the shared list because the loop is running, and the
// loop has to report it from there.
TEST_F(EventLoopTest, ReleasingAWindowWhileTheLoopRunsDestroysIt) {
    std::shared_ptr<hw::Window> window;
    hw::WindowId released_id;
    std::optional<hw::WindowId> destroyed;
    int iterations = 0;
    handler.on_resumed = [&](hw::ActiveEventLoop& active) {
        window = make_window(active, {.visible = false});
        // Noted now because the window can no longer be asked once it is released.
        released_id = window->id();
    };
    handler.on_event = [&](hw::ActiveEventLoop& active, hw::WindowId id, const hw::WindowEvent& event) {
        if (std::holds_alternative<hw::Destroyed>(event)) {
            destroyed = id;
            active.exit();
        }
    };
    handler.on_about_to_wait = [&](hw::ActiveEventLoop& active) {
        // Only the first iteration releases the window. With a plain wait set and no other event
        // due, the loop must deliver `Destroyed` without sleeping on it.
        if (++iterations == 1) {
            window.reset();
            active.set_control_flow(hw::ControlFlow::wait());
        }
    };
    ASSERT_TRUE(run_within(*loop, handler));
    ASSERT_TRUE(destroyed.has_value());
    EXPECT_EQ(*destroyed, released_id);
}

// SDL's own events, put into its queue, reach the handler as window events.
TEST_F(EventLoopTest, SdlEventsBecomeWindowEvents) {
    std::shared_ptr<hw::Window> window;
    std::vector<hw::WindowEvent> received;
    handler.on_resumed = [&](hw::ActiveEventLoop& active) {
        window = make_window(active, {.inner_size = hw::PhysicalSize{200, 100}, .visible = false});
        const Uint32 id = window->id().value;
        // Collected first and pushed together at the end, before the loop's first iteration. The
        // handler exits at the first about_to_wait, so one iteration has to deliver them all in
        // order.
        std::vector<SDL_Event> events;
        SDL_Event e{};

        e = {};
        e.type = SDL_KEYDOWN;
        e.key = {SDL_KEYDOWN, 0, id, SDL_PRESSED, 0, 0, 0, {SDL_SCANCODE_A, SDLK_a, 0, 0}};
        events.push_back(e);
        e = {};
        e.type = SDL_KEYUP;
        // The repeat field is 1 here and 0 in the press above, so the expected values show that it
        // is carried over.
        e.key = {SDL_KEYUP, 0, id, SDL_RELEASED, 1, 0, 0, {SDL_SCANCODE_A, SDLK_a, 0, 0}};
        events.push_back(e);
        e = {};
        e.motion.type = SDL_MOUSEMOTION;
        e.motion.windowID = id;
        e.motion.x = 12;
        e.motion.y = 34;
        events.push_back(e);
        e = {};
        e.motion.type = SDL_MOUSEMOTION;  // made by SDL from a touch: not a cursor
        e.motion.windowID = id;
        e.motion.which = SDL_TOUCH_MOUSEID;
        events.push_back(e);
        e = {};
        e.wheel.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = id;
        e.wheel.preciseX = 0.5f;
        e.wheel.preciseY = -1.0f;
        // Flipped means that both signs are turned: 0.5 and -1.0 must come out as -0.5 and 1.0.
        e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
        events.push_back(e);
        e = {};
        e.button.type = SDL_MOUSEBUTTONDOWN;
        e.button.windowID = id;
        e.button.button = SDL_BUTTON_RIGHT;
        e.button.state = SDL_PRESSED;
        events.push_back(e);
        e = {};
        e.tfinger.type = SDL_FINGERUP;
        e.tfinger.windowID = id;
        e.tfinger.fingerId = 7;
        // SDL gives touch positions as fractions of the window. At 200 x 100 pixels, 0.25 and 0.5
        // become 0.25 * 200 = 50 and 0.5 * 100 = 50.
        e.tfinger.x = 0.25f;
        e.tfinger.y = 0.5f;
        events.push_back(e);
        e = {};
        e.window.type = SDL_WINDOWEVENT;
        e.window.windowID = id;
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        events.push_back(e);
        e = {};
        // Carries no window id. With one live window it gives one more CloseRequested after that
        // of the window event above.
        e.type = SDL_QUIT;
        events.push_back(e);
        e = {};
        e.key = {SDL_KEYDOWN, 0, id + 1000, SDL_PRESSED, 0, 0, 0, {SDL_SCANCODE_B, SDLK_b, 0, 0}};  // no such window
        events.push_back(e);
        // SDL_PushEvent gives 1 when the event was queued, 0 when a filter dropped it and a
        // negative value on error. A failure leaves only this callback, not the test.
        for (auto& event : events) ASSERT_EQ(SDL_PushEvent(&event), 1);
    };
    handler.on_event = [&](hw::ActiveEventLoop&, hw::WindowId id, const hw::WindowEvent& event) {
        EXPECT_EQ(id, window->id());
        // These two can come from the new window itself rather than from the queued events, so
        // they are left out of the comparison.
        if (!std::holds_alternative<hw::Resized>(event) && !std::holds_alternative<hw::RedrawRequested>(event)) {
            received.push_back(event);
        }
    };
    handler.on_about_to_wait = [&](hw::ActiveEventLoop& active) { active.exit(); };
    ASSERT_TRUE(run_within(*loop, handler));

    // Compared as a whole, so a missing, extra or misplaced event fails. The touch-made motion and
    // the key for the unknown window must leave no entry.
    const std::vector<hw::WindowEvent> expected{
        hw::KeyboardInput{SDL_SCANCODE_A, SDLK_a, hw::ElementState::Pressed, false, false},
        hw::KeyboardInput{SDL_SCANCODE_A, SDLK_a, hw::ElementState::Released, true, false},
        hw::CursorMoved{12, 34},
        hw::MouseWheel{-0.5, 1.0},
        hw::MouseInput{hw::ElementState::Pressed, SDL_BUTTON_RIGHT},
        hw::Touch{hw::TouchPhase::Ended, 7, 50, 50},
        hw::CloseRequested{},
        hw::CloseRequested{},  // the quit event, for every window
    };
    EXPECT_EQ(received, expected);
}

TEST_F(EventLoopTest, AChildWindowNeedsX11) {
    handler.on_resumed = [&](hw::ActiveEventLoop& active) {
        // The id is never looked up: without SDL's X11 driver create_child() returns before it
        // checks the parent.
        auto window = active.create_window({.parent = 0x400001});
        ASSERT_FALSE(window.has_value());
        EXPECT_NE(window.error().find("X11"), std::string::npos) << window.error();
        active.exit();
    };
    ASSERT_TRUE(run_within(*loop, handler));
}

TEST(EventLoopErrorTest, NoUsableVideoDriverIsAnErrorNotACrash) {
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    auto loop = hw::EventLoop::create();
    // Put back before the assertions, because a fatal one returns at once and would leave the
    // unusable driver set for the tests that follow.
    use_offscreen_driver();
    ASSERT_FALSE(loop.has_value());
    EXPECT_EQ(loop.error().kind, hw::EventLoopError::Kind::NotSupported);
    // Only the beginning is fixed; SDL's own reason follows it.
    EXPECT_TRUE(loop.error().message.starts_with("SDL could not start its video subsystem: ")) << loop.error().message;
}

TEST(EventLoopErrorTest, NoDisplayIsAnErrorNotAnInvisibleClock) {
    // Without a display SDL would fall back to its offscreen driver; only a
    // driver that was asked for may show nothing.
    unsetenv("SDL_VIDEODRIVER");
    // Both variables have to go, since either could lead SDL to a real display. They are not set
    // again in this test.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    auto loop = hw::EventLoop::create();
    use_offscreen_driver();
    ASSERT_FALSE(loop.has_value());
    EXPECT_EQ(loop.error().kind, hw::EventLoopError::Kind::NotSupported);
}

TEST(EventLoopErrorTest, DebugFormQuotesAndEscapes) {
    const struct {
        hw::EventLoopError error;
        std::string expected;
    } cases[] = {
        {{hw::EventLoopError::Kind::Os, "no display"}, R"(Os("no display"))"},
        {{hw::EventLoopError::Kind::NotSupported, R"(say "hi" \ bye)"}, R"(NotSupported("say \"hi\" \\ bye"))"},
        {{hw::EventLoopError::Kind::AlreadyRun, "a\nb\x1b[31m\x7f"}, R"(AlreadyRun("a\nb\u{1b}[31m\u{7f}"))"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error.debug_form(), c.expected);
}

}  // namespace
}  // namespace horavelle_window_test
