// A real App on the window shell: to its first clock frame and a close request
// on SDL's offscreen driver; on a private X server a preview ended by its
// parent, full-screen exit on a key and on a mouse move, and the message face
// when no GPU adapter is found.

// GoogleTest's and the GPU layer's names (None, Always, ...) come before X11's macros.
#include <gtest/gtest.h>

#include "horavelle_core/view/build_face.hpp"

#include <horavelle_platform/gpu.hpp>

#include "app_window_support.hpp"
#include "support/sdl_x11_sync.hpp"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>

namespace {

using namespace horavelle_app_window_test;
using namespace std::chrono_literals;
namespace view = horavelle_core::view;

// Runs `app` on a new event loop with `hook`; fails the test when the loop
// does not end within `limit`. The limit only ends a run that would never end:
// a run takes a few seconds at most, on a busy machine under the sanitizers.
void run(App& app, std::function<void(hw::ActiveEventLoop&)> hook, std::chrono::seconds limit = 300s) {
    auto loop = hw::EventLoop::create();
    ASSERT_TRUE(loop.has_value()) << loop.error().debug_form();
    AppDriver driver(app, limit);
    driver.hook = std::move(hook);
    auto ran = loop->run(driver);
    ASSERT_TRUE(ran.has_value()) << ran.error().debug_form();
    EXPECT_FALSE(driver.timed_out) << "the loop did not end by itself";
}

TEST(AppOffscreen, TheBuiltInFaceRunsToItsFirstFrameAndEndsOnClose) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    horavelle_test::LogCapture capture;
    App app = builtin_app();
    bool closing = false;
    run(app, [&](hw::ActiveEventLoop&) {
        if (!closing && logged(capture, "First frame rendered ", true)) {
            closing = true;
            request_close(app);
        }
    });
    EXPECT_TRUE(closing) << "no first clock frame";
    EXPECT_FALSE(logged(capture, "No GPU, showing a message instead of the clock: ", true));
    EXPECT_TRUE(logged(capture, "GPU adapter: ", true));
    EXPECT_TRUE(logged(capture, "Window closed"));
    EXPECT_TRUE(app.shown());
    ASSERT_TRUE(app.view().has_value());
    EXPECT_FALSE(app.view()->has_pending()) << "the prepared face was handed over";
    EXPECT_EQ(count_logged(capture, "First frame rendered "), 1);
}

class AppOnX : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = Xvfb::start_as_display();
        if (!server_) GTEST_SKIP() << "Xvfb is not available";
        x_ = std::make_unique<XConnection>();
        ASSERT_NE(x_->display, nullptr);
        int event_base, error_base, major, minor;
        ASSERT_TRUE(XTestQueryExtension(x_->display, &event_base, &error_base, &major, &minor));
    }
    void TearDown() override {
        x_.reset();
        server_.reset();
    }
    void move_pointer(int x, int y) {
        XTestFakeMotionEvent(x_->display, 0, x, y, CurrentTime);
        XSync(x_->display, False);
    }
    // The input made so far reaches the App's loop in its next iteration.
    void settle(const App& app) {
        XSync(x_->display, False);
        ASSERT_NE(app.window(), nullptr);
        std::string why;
        ASSERT_TRUE(horavelle_test::sync_sdl_x11_connection(app.window()->sdl_window().value(), &why)) << why;
    }

    std::unique_ptr<Xvfb> server_;
    std::unique_ptr<XConnection> x_;
};

TEST_F(AppOnX, APreviewEndsWhenItsParentIsDestroyed) {
    ::Display* display = x_->display;
    const ::Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 50, 50, 320, 240, 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);

    horavelle_test::LogCapture capture;
    App app = builtin_app();
    app.preview = horavelle_core::app::PreviewTarget{parent, 320, 240};
    bool destroyed = false;
    run(app, [&](hw::ActiveEventLoop&) {
        if (destroyed || !logged(capture, "First frame rendered ", true)) return;
        // A preview ignores the keyboard and the mouse.
        move_pointer(100, 100);
        move_pointer(200, 200);
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_space), True, CurrentTime);
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_space), False, CurrentTime);
        settle(app);  // the input reaches the preview while it lives
        destroyed = true;
        XDestroyWindow(display, parent);
        XSync(display, False);
    });
    EXPECT_TRUE(destroyed) << "no first clock frame";
    EXPECT_FALSE(logged(capture, "Exiting: ", true));
    EXPECT_TRUE(logged(capture, "Window closed"));
    ASSERT_NE(app.window(), nullptr);
    EXPECT_EQ(app.window()->inner_size(), (hw::PhysicalSize{320, 240}));
}

TEST_F(AppOnX, FullScreenEndsOnAKey) {
    move_pointer(500, 400);
    horavelle_test::LogCapture capture;
    App app = builtin_app();
    app.fullscreen = app.exit_on_input = true;
    bool pressed = false;
    run(app, [&](hw::ActiveEventLoop&) {
        if (pressed || !logged(capture, "First frame rendered ", true)) return;
        pressed = true;
        XTestFakeKeyEvent(x_->display, XKeysymToKeycode(x_->display, XK_a), True, CurrentTime);
        XTestFakeKeyEvent(x_->display, XKeysymToKeycode(x_->display, XK_a), False, CurrentTime);
        XSync(x_->display, False);
    });
    EXPECT_TRUE(pressed) << "no first clock frame";
    EXPECT_TRUE(logged(capture, "Exiting: key pressed"));
    EXPECT_EQ(app.window()->inner_size(), (hw::PhysicalSize{1024, 768})) << "full screen";
}

TEST_F(AppOnX, FullScreenEndsOnAMouseMoveOfMoreThanTenPixels) {
    move_pointer(500, 400);
    horavelle_test::LogCapture capture;
    App app = builtin_app();
    app.fullscreen = app.exit_on_input = true;
    int step = 0;
    run(app, [&](hw::ActiveEventLoop&) {
        if (!logged(capture, "First frame rendered ", true)) return;
        if (step == 0) {
            // Within ten pixels of where the pointer was first seen.
            move_pointer(506, 400);
            move_pointer(500, 408);
            move_pointer(492, 394);
            settle(app);  // the loop reads them in its next iteration
            step = 1;
        } else if (step == 1) {
            EXPECT_FALSE(logged(capture, "Exiting: ", true)) << "moves within ten pixels";
            move_pointer(511, 400);
            step = 2;
        }
    });
    EXPECT_EQ(step, 2) << "no first clock frame";
    EXPECT_TRUE(logged(capture, "Exiting: mouse moved"));
}

TEST_F(AppOnX, WithoutAGpuAdapterTheMessageIsShown) {
    horavelle_test::LogCapture capture;
    App app = builtin_app();
    app.fullscreen = true;
    app.set_view_factory([](const view::FaceDescription& description,
                            horavelle_core::renderer::SharedClockWindow window,
                            const horavelle_core::settings::SettingsMap& settings, std::uint64_t interval) {
        // A GPU instance whose adapter requests all fail.
        view::RendererServices services;
        services.make_instance = [] {
            return horavelle_platform::gpu::Instance::create(
                {.backend = horavelle_platform::gpu::BackendKind::Recording, .recording = {.has_adapter = false}});
        };
        view::ViewOptions options;
        options.build_face = view::svg_face_builder(std::move(services));
        return view::ClockView::create(description, std::move(window), settings, interval, std::move(options));
    });

    std::vector<std::uint32_t> shot;
    hw::PhysicalSize size;
    ::Window x_window = 0;
    std::pair<int, int> origin{-1, -1};
    run(app, [&](hw::ActiveEventLoop&) {
        // The message is drawn at once while the window is still hidden, then
        // again at the next deadline, when the window is visible.
        if (!shot.empty() || count_logged(capture, "Time: ") < 2) return;
        x_window = static_cast<::Window>(*app.window()->x11_window());
        size = app.window()->inner_size();
        XSync(x_->display, False);
        // The whole screen, as the user sees it: the window covers it.
        shot = screenshot(x_->display, DefaultRootWindow(x_->display), 1024, 768);
        ::Window child = 0;
        XTranslateCoordinates(x_->display, x_window, DefaultRootWindow(x_->display), 0, 0, &origin.first,
                              &origin.second, &child);
        request_close(app);
    });
    EXPECT_TRUE(logged(capture, "No GPU, showing a message instead of the clock: Failed to find adapter: ", true));
    ASSERT_EQ(size, (hw::PhysicalSize{1024, 768})) << "full screen";
    // The software frame buffer must not cost the window its place.
    EXPECT_EQ(origin, std::pair(0, 0));
    ASSERT_EQ(shot.size(), 1024u * 768u);
    save_png(shot, 1024, 768, "app-no-gpu-message");

    const auto at = [&](std::uint32_t x, std::uint32_t y) { return shot[std::size_t{y} * 1024 + x]; };
    EXPECT_EQ(at(5, 5), 0u);
    EXPECT_EQ(at(1018, 760), 0u);
    // The logo: L = 153.6, its middle at (512, 307); the title's light pixels below it.
    EXPECT_NE(at(512, 307), 0u);
    int light = 0;
    for (std::uint32_t y = 400; y < 470; ++y) {
        for (std::uint32_t x = 200; x < 824; ++x) light += (at(x, y) & 0xFF) > 0xA0 ? 1 : 0;
    }
    EXPECT_GT(light, 200) << "the title is written";
    EXPECT_TRUE(logged(capture, "Window closed"));
}

}  // namespace
