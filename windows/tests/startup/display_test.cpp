// The program on a real X server: the screen saver covers the screen, hides
// the cursor and ends on a key; the preview draws inside its parent and ends
// with it.
#include "program_run.hpp"
#include "support/flock_waiters.hpp"
#include "support/xvfb.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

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

    // Asks `find` until it finds a window. The program's windows are up by the
    // time it logs its first frame, so the limit only ends a test whose window
    // never comes.
    template <typename Find>
    static std::optional<Window> wait_for(Find find) {
        const auto give_up = std::chrono::steady_clock::now() + 60s;
        for (;;) {
            if (auto found = find()) return found;
            if (std::chrono::steady_clock::now() > give_up) return std::nullopt;
            std::this_thread::sleep_for(50ms);
        }
    }
    std::optional<Window> wait_for_child(Window parent, int x, int y, int width, int height) {
        return wait_for([&] { return find_child(parent, x, y, width, height); });
    }

    void answer_dialog(RunOptions& options, KeySym key);

    std::unique_ptr<Xvfb> server_;
    DisplayPtr display_;
};

// A top-level window named `name` that is shown, searched among the root's children.
std::optional<Window> find_named_window(Display* display, const char* name) {
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::optional<Window> found;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &up, &children, &count) != 0) {
        for (unsigned i = 0; i < count && !found; ++i) {
            char* window_name = nullptr;
            XWindowAttributes a;
            if (XFetchName(display, children[i], &window_name) != 0 && window_name != nullptr) {
                if (std::string_view(window_name) == name && XGetWindowAttributes(display, children[i], &a) != 0 &&
                    a.map_state == IsViewable) {
                    found = children[i];
                }
                XFree(window_name);
            }
        }
        if (children != nullptr) XFree(children);
    }
    return found;
}

// Waits for the settings dialog of the run and, once it is up, presses `key` in it.
void OnDisplay::answer_dialog(RunOptions& options, KeySym key) {
    options.marker.clear();
    options.ready = [this] { return find_named_window(display_.get(), "Pellax Settings").has_value(); };
    options.on_marker = [this, key](pid_t) {
        Display* display = display_.get();
        XSetInputFocus(display, *find_named_window(display, "Pellax Settings"), RevertToParent, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(300ms);
        const KeyCode code = XKeysymToKeycode(display, key);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XFlush(display);
    };
}

TEST_F(OnDisplay, TheSettingsDialogReadsTheStoreAndEnterSavesIt) {
    // A value stored before, which the dialog must show and Enter must keep.
    const auto store = folder() / "config" / "horavelle" / "Pellax.reg";
    std::filesystem::create_directories(store.parent_path());
    std::ofstream(store) << "Windows Registry Editor Version 5.00\n\n"
                            "[HKEY_CURRENT_USER\\Software\\Horavelle\\Pellax]\n"
                            "\"size\"=dword:0000004b\n\"note\"=\"kept\"\n";

    auto options = this->options();
    answer_dialog(options, XK_Return);
    options.environment.erase("SDL_VIDEODRIVER");
    const auto run = this->run({"/c", "--size", "60"}, options);
    ASSERT_TRUE(run.marker_seen) << run.log << run.errors;
    EXPECT_EQ(run.status, 0) << run.log << run.errors;

    // The stored size came back through the dialog (the override did not reach it),
    // the table's other options were written, colours at their defaults left out,
    // and the value that is not an option was kept.
    const std::string saved = read_file(store);
    EXPECT_NE(saved.find("\"size\"=dword:0000004b\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"seconds\"=dword:00000001\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"glass\"=dword:00000000\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("\"color\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"note\"=\"kept\"\n"), std::string::npos) << saved;

    // Nothing else was written into the settings folder, neither by us nor by the toolkit.
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder() / "config")) {
        written.push_back(std::filesystem::relative(entry.path(), folder() / "config").string());
    }
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"horavelle", "horavelle/Pellax.reg"}));
}

// SIGTERM during a save: the save completes, every option written, and the
// signal ends the program right after it. The test holds the settings file's
// lock, so the save waits for it when the signal comes; the dialog's toolkit
// still has threads of its own then.
TEST_F(OnDisplay, ASaveThatHasBegunCompletesBeforeSIGTERMEndsTheProgram) {
    const auto store = folder() / "config" / "horavelle" / "Pellax.reg";
    std::filesystem::create_directories(store.parent_path());
    const int held = ::open((store.string() + ".lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    struct stat lock_file {};
    ASSERT_EQ(::fstat(held, &lock_file), 0);

    auto options = this->options();
    answer_dialog(options, XK_Return);
    options.on_marker = [&, press_enter = options.on_marker](pid_t pid) {
        press_enter(pid);
        const auto give_up = std::chrono::steady_clock::now() + 60s;
        while (!horavelle_test::someone_waits_for(lock_file.st_ino) && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(1ms);
        }
        kill(pid, SIGTERM);
        ::close(held);
    };
    options.environment.erase("SDL_VIDEODRIVER");
    const auto run = this->run({"/c"}, options);
    ASSERT_TRUE(run.marker_seen) << run.log << run.errors;
    EXPECT_EQ(run.status, 128 + SIGTERM) << run.log << run.errors;
    const std::string saved = read_file(store);
    for (const std::string line : {"\"size\"=dword:0000005a\n", "\"seconds\"=dword:00000001\n", "\"glass\"=dword:00000000\n"}) {
        EXPECT_NE(saved.find(line), std::string::npos) << line << saved;
    }
}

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
    Display* display = display_.get();
    // SDL says whether a window has decorations in this property when the
    // server knows its name.
    const Atom motif_hints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XSync(display, False);

    auto options = this->options();
    options.marker = "First frame rendered";
    std::optional<Window> plain;
    XWindowAttributes geometry{};
    std::optional<long> decorations;
    options.on_marker = [&](pid_t pid) {
        plain = wait_for([&] { return find_named_window(display, "Horavelle"); });
        if (plain) {
            XGetWindowAttributes(display, *plain, &geometry);
            Atom type = 0;
            int format = 0;
            unsigned long count = 0;
            unsigned long left = 0;
            unsigned char* data = nullptr;
            // flags, functions, decorations, input mode, status
            if (XGetWindowProperty(display, *plain, motif_hints, 0, 5, False, AnyPropertyType, &type, &format, &count,
                                   &left, &data) == Success &&
                data != nullptr) {
                const auto* hints = reinterpret_cast<const long*>(data);
                if (format == 32 && count >= 3 && (hints[0] & 2) != 0) decorations = hints[2];
                XFree(data);
            }
        }
        kill(pid, SIGTERM);
    };
    // Window ids of this client's own range are never a window of the server's.
    const auto run = this->run({"/p", "12345"}, options);
    EXPECT_NE(run.log.find("ERROR horavelle_windows] Invalid preview window handle: 12345\n"), std::string::npos)
        << run.log;
    EXPECT_EQ(run.status, 0) << run.log << run.errors;

    // A top-level window of 800 x 600 with decorations, where SDL puts a window
    // that asks for no place: in the middle of the 1024 x 768 screen (no window
    // manager moves it).
    ASSERT_TRUE(plain.has_value()) << run.log;
    EXPECT_EQ(geometry.x, (1024 - 800) / 2);
    EXPECT_EQ(geometry.y, (768 - 600) / 2);
    EXPECT_EQ(geometry.width, 800);
    EXPECT_EQ(geometry.height, 600);
    EXPECT_EQ(decorations, 1);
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

// Started with standard streams closed, the program opens them on /dev/null
// first: otherwise the X connection takes descriptor 2, the log is written into
// it and the program waits for the server forever.
TEST_F(OnDisplay, ClosedStandardStreamsChangeNothing) {
    const struct {
        std::string name;
        std::vector<int> closed;
        bool log_file;
    } cases[] = {
        {"error stream closed, log on it", {2}, false},
        {"all three closed, log in a file", {0, 1, 2}, true},
        {"input and output closed, log on the error stream", {0, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto options = this->options();
        options.closed = c.closed;
        if (!c.log_file) {
            options.unset = {"HORAVELLE_LOG_FILE"};
            options.marker.clear();
            options.ready = [&] { return find_child(DefaultRootWindow(display_.get()), 0, 0, 1024, 768).has_value(); };
        }
        const auto run = this->run({"/s"}, options);
        EXPECT_FALSE(run.timed_out);
        EXPECT_TRUE(run.marker_seen) << run.log;
        EXPECT_EQ(run.status, 0) << run.log << run.errors;
        const std::string& log = c.log_file ? run.log : run.errors;
        if (!c.log_file && std::find(c.closed.begin(), c.closed.end(), 2) != c.closed.end()) {
            EXPECT_EQ(log, "");
        } else {
            EXPECT_NE(log.find("INFO  horavelle_core::app] Window closed\n"), std::string::npos) << log;
        }
    }
}

// Qt's own complaints go through the log: with no filter the dialog writes
// nothing at all; with one they come under Qt's target, from inside the dialog's module.
TEST_F(OnDisplay, TheDialogToolkitSpeaksOnlyThroughTheLog) {
    const struct {
        std::string name;
        std::optional<std::string> filter;
        std::string logged;  // empty: nothing at all
    } cases[] = {
        {"no filter", std::nullopt, ""},
        {"warnings", "warn", "WARN  qt] QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto options = this->options();
        options.environment.erase("SDL_VIDEODRIVER");
        options.unset = {"XDG_RUNTIME_DIR"};
        if (c.filter) {
            options.environment["HORAVELLE_LOG"] = *c.filter;
        } else {
            options.unset.push_back("HORAVELLE_LOG");
        }
        answer_dialog(options, XK_Escape);
        const auto run = this->run({"/c"}, options);
        ASSERT_TRUE(run.marker_seen) << run.log << run.errors;
        EXPECT_EQ(run.status, 0) << run.log << run.errors;
        EXPECT_EQ(run.errors, "");
        if (c.logged.empty()) {
            EXPECT_EQ(run.log, "");
        } else {
            EXPECT_NE(run.log.find(c.logged), std::string::npos) << run.log;
        }
    }
}

}  // namespace
