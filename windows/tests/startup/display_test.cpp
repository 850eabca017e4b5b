// The program on a real X server: the screen saver covers the screen, hides
// the cursor and ends on a key; the preview draws inside its parent and ends
// with it.
#include "program_run.hpp"
#include "support/xvfb.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using namespace horavelle_startup_test;
using horavelle_test::Xvfb;
using namespace std::chrono_literals;

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

class OnDisplay : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        server_ = Xvfb::start("1024x768x24");
        if (!server_) GTEST_SKIP() << "Xvfb is not available";
        // The program's windows come and go while the test looks at them: an
        // error about a window that is gone must not end the test.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        display_.reset(XOpenDisplay(server_->display().c_str()));
        ASSERT_NE(display_, nullptr);
    }

    RunOptions options() const {
        RunOptions options;
        options.environment["DISPLAY"] = server_->display();
        options.environment["SDL_VIDEODRIVER"] = "x11";
        options.marker = "First frame rendered";
        return options;
    }

    // A viewable child of `parent` whose geometry is (x, y, width, height).
    std::optional<Window> find_child(Window parent, int x, int y, int width, int height) {
        Window root = 0;
        Window up = 0;
        Window* children = nullptr;
        unsigned count = 0;
        std::optional<Window> found;
        if (XQueryTree(display_.get(), parent, &root, &up, &children, &count) != 0) {
            for (unsigned i = 0; i < count && !found; ++i) {
                XWindowAttributes a;
                if (XGetWindowAttributes(display_.get(), children[i], &a) != 0 && a.map_state == IsViewable &&
                    a.x == x && a.y == y && a.width == width && a.height == height) {
                    found = children[i];
                }
            }
            if (children != nullptr) XFree(children);
        }
        return found;
    }

    // The same, waited for up to a few seconds.
    std::optional<Window> wait_for_child(Window parent, int x, int y, int width, int height) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (auto found = find_child(parent, x, y, width, height)) return found;
            std::this_thread::sleep_for(50ms);
        }
        return std::nullopt;
    }

    std::unique_ptr<Xvfb> server_;
    DisplayPtr display_;
};

TEST_F(OnDisplay, TheScreenSaverCoversTheScreenHidesTheCursorAndEndsOnAKey) {
    bool covered = false;
    bool cursor_blank = false;
    auto options = this->options();
    options.on_marker = [&](pid_t) {
        Display* display = display_.get();
        covered = wait_for_child(DefaultRootWindow(display), 0, 0, 1024, 768).has_value();
        if (XFixesCursorImage* image = XFixesGetCursorImage(display)) {
            cursor_blank = true;
            for (int i = 0; i < image->width * image->height; ++i) cursor_blank &= (image->pixels[i] >> 24) == 0;
            XFree(image);
        }
        const KeyCode key = XKeysymToKeycode(display, XK_space);
        XTestFakeKeyEvent(display, key, True, CurrentTime);
        XTestFakeKeyEvent(display, key, False, CurrentTime);
        XFlush(display);
    };
    const auto run = this->run({"/s"}, options);
    EXPECT_TRUE(run.marker_seen) << run.log;
    EXPECT_TRUE(covered);
    EXPECT_TRUE(cursor_blank);
    EXPECT_EQ(run.status, 0) << run.log << run.errors;
    EXPECT_NE(run.log.find("INFO  horavelle_core::app] Exiting: key pressed\n"), std::string::npos) << run.log;
    EXPECT_EQ(run.errors, "");
}

TEST_F(OnDisplay, ThePreviewDrawsInsideItsParentAndEndsWithIt) {
    Display* display = display_.get();
    const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 100, 100, 152, 112, 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);

    bool inside = false;
    auto options = this->options();
    options.on_marker = [&](pid_t) {
        inside = wait_for_child(parent, 0, 0, 152, 112).has_value();
        // Input does not end a preview.
        const KeyCode key = XKeysymToKeycode(display, XK_space);
        XTestFakeMotionEvent(display, -1, 150, 150, CurrentTime);
        XTestFakeKeyEvent(display, key, True, CurrentTime);
        XTestFakeKeyEvent(display, key, False, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(300ms);
        XDestroyWindow(display, parent);
        XSync(display, False);
    };
    const auto run = this->run({"/p", std::to_string(parent)}, options);
    EXPECT_TRUE(run.marker_seen) << run.log;
    EXPECT_TRUE(inside);
    EXPECT_EQ(run.status, 0) << run.log << run.errors;
    EXPECT_EQ(run.log.find("Invalid preview window handle"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("Exiting:"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("INFO  horavelle_core::app] Window closed\n"), std::string::npos) << run.log;
    EXPECT_EQ(run.errors, "");
}

TEST_F(OnDisplay, APreviewHandleOfAWindowThatDoesNotExistGivesAPlainWindow) {
    auto options = this->options();
    options.marker = "First frame rendered";
    std::optional<Window> plain;
    options.on_marker = [&](pid_t pid) {
        plain = wait_for_child(DefaultRootWindow(display_.get()), 0, 0, 800, 600);
        kill(pid, SIGTERM);
    };
    // Window ids of this client's own range are never a window of the server's.
    const auto run = this->run({"/p", "12345"}, options);
    EXPECT_NE(run.log.find("ERROR horavelle_windows] Invalid preview window handle: 12345\n"), std::string::npos)
        << run.log;
    EXPECT_EQ(run.status, 0) << run.log << run.errors;
}

TEST_F(OnDisplay, AnOrdinaryRunWithoutALogFilterWritesNothing) {
    auto options = this->options();
    options.unset = {"HORAVELLE_LOG"};
    // Nothing is logged to wait for: the full-screen window tells that it runs.
    options.ready = [&] { return find_child(DefaultRootWindow(display_.get()), 0, 0, 1024, 768).has_value(); };
    const auto run = this->run({}, options);
    EXPECT_TRUE(run.marker_seen);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.log, "");
    EXPECT_EQ(run.errors, "");
}

}  // namespace
