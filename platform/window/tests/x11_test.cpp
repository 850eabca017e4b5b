// The shell on a private X server: preview child windows, full screen without a
// window manager, where key events come from, and the X window-size query.
#include "horavelle_platform/window.hpp"
#include "horavelle_platform/window_close.hpp"
#include "horavelle_platform/window_x11.hpp"

#include "support/free_display.hpp"
#include "support/log_capture.hpp"
#include "window_test_support.hpp"
#include "x11_window_manager.hpp"

// Google Test first: Xlib defines macros (None, Bool, ...) that clash with it.
#include <gtest/gtest.h>

#include "support/sdl_x11_sync.hpp"

#include <thread>

#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

#include <algorithm>
#include <vector>

namespace horavelle_window_test {
namespace {

using namespace std::chrono_literals;

// What the test asked of the X server, and what it made SDL ask, is done, and
// the events it caused reach the window's loop in its next iteration.
void settle(::Display* x, const hw::Window& window) {
    XSync(x, False);
    std::string why;
    ASSERT_TRUE(horavelle_test::sync_sdl_x11_connection(window.sdl_window().value(), &why)) << why;
}

class X11Test : public ::testing::Test {
protected:
    void SetUp() override {
        server = Xvfb::start_as_display();
        if (!server) GTEST_SKIP() << "Xvfb is not available";
        x = XOpenDisplay(nullptr);
        ASSERT_NE(x, nullptr);
        auto created = hw::EventLoop::create();
        ASSERT_TRUE(created.has_value()) << created.error().message;
        ASSERT_EQ(created->video_driver(), "x11");
        loop.emplace(std::move(*created));
    }

    void TearDown() override {
        loop.reset();
        if (x != nullptr) XCloseDisplay(x);
        server.reset();
    }

    // A top-level window of "another program", mapped.
    ::Window make_parent(unsigned width, unsigned height) {
        const ::Window parent = XCreateSimpleWindow(x, DefaultRootWindow(x), 10, 10, width, height, 0, 0, 0);
        XMapWindow(x, parent);
        XSync(x, False);
        return parent;
    }

    XWindowAttributes attributes_of(::Window window) {
        XWindowAttributes attributes{};
        XSync(x, False);
        EXPECT_NE(XGetWindowAttributes(x, window, &attributes), 0);
        return attributes;
    }

    std::unique_ptr<Xvfb> server;
    Display* x = nullptr;
    std::optional<hw::EventLoop> loop;
    ScriptedHandler handler;
};

TEST_F(X11Test, PreviewLivesInsideItsParentFollowsItsSizeAndEndsWithIt) {
    horavelle_test::LogCapture log;
    const ::Window parent = make_parent(320, 200);
    std::shared_ptr<hw::Window> window;
    std::vector<hw::PhysicalSize> sizes;
    int destroyed = 0;
    int iterations_after = 0;

    handler.on_resumed = [&](hw::ActiveEventLoop& active) {
        auto made = active.create_window({.title = "Preview",
                                          .position = hw::PhysicalPosition{0, 0},
                                          .visible = false,
                                          .decorations = false,
                                          .parent = parent});
        ASSERT_TRUE(made.has_value()) << made.error();
        window = *made;
        window->set_visible(true);
        EXPECT_EQ(window->inner_size(), (hw::PhysicalSize{320, 200}));
    };
    handler.on_event = [&](hw::ActiveEventLoop&, hw::WindowId id, const hw::WindowEvent& event) {
        EXPECT_EQ(id, window->id());
        if (const auto* resized = std::get_if<hw::Resized>(&event)) {
            sizes.push_back(resized->size);
            if (resized->size == hw::PhysicalSize{400, 250}) {
                XDestroyWindow(x, parent);
                XSync(x, False);
            }
        } else if (std::holds_alternative<hw::Destroyed>(event)) {
            ++destroyed;
            // Everything asked of a window whose X window is gone fails at the
            // X server; none of it may end the process.
            window->set_visible(false);
            window->request_redraw();
            SDL_SetWindowTitle(window->sdl_window().value(), "gone");
            SDL_ShowWindow(window->sdl_window().value());
        }
    };
    handler.on_about_to_wait = [&](hw::ActiveEventLoop& active) {
        if (destroyed > 0 && ++iterations_after >= 3) {
            active.exit();
            return;
        }
        active.set_control_flow(hw::ControlFlow::wait_until(Clock::now() + 20ms));
    };
    handler.trace.reserve(64);

    // The child sits at (0, 0) inside the parent, with the parent's size.
    auto check_child = [&] {
        const auto child = window->x11_window();
        ASSERT_TRUE(child.has_value());
        ::Window root = 0, child_parent = 0, *children = nullptr;
        unsigned count = 0;
        ASSERT_NE(XQueryTree(x, *child, &root, &child_parent, &children, &count), 0);
        if (children != nullptr) XFree(children);
        EXPECT_EQ(child_parent, parent);
        // The map is a request on SDL's connection: once that connection is
        // synchronised the server has carried it out. The limit only ends a
        // test whose window would never be shown.
        settle(x, *window);
        XWindowAttributes a = attributes_of(*child);
        const auto give_up = std::chrono::steady_clock::now() + 60s;
        while (a.map_state != IsViewable && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(20ms);
            settle(x, *window);
            a = attributes_of(*child);
        }
        EXPECT_EQ(a.x, 0);
        EXPECT_EQ(a.y, 0);
        EXPECT_EQ(a.width, 320);
        EXPECT_EQ(a.height, 200);
        EXPECT_EQ(a.map_state, IsViewable);
        // The parent grows; the child follows.
        XResizeWindow(x, parent, 400, 250);
        XSync(x, False);
    };
    auto original_resumed = handler.on_resumed;
    handler.on_resumed = [&](hw::ActiveEventLoop& active) {
        original_resumed(active);
        if (window) check_child();
    };

    ASSERT_TRUE(run_within(*loop, handler));
    EXPECT_EQ(destroyed, 1);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back(), (hw::PhysicalSize{400, 250}));
    const auto texts = log.texts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const std::string& t) { return t.starts_with("X error ignored: BadWindow"); }));
    window.reset();  // released after its X window went: no further error ends the process
}

TEST_F(X11Test, WaitUntilWakesAtTheInstantWithoutSpinning) {
    loop.reset();
    expect_waits_end_at_their_instant(false);
}

// A termination signal's thread asks the loop to close: the loop, asleep
// until an event comes, wakes and every window is asked to close. Once the
// loop and its windows are gone there is nobody left to ask.
TEST_F(X11Test, ACloseRequestFromAnotherThreadWakesTheLoopAndReachesEveryWindow) {
    std::vector<std::shared_ptr<hw::Window>> windows;
    std::vector<hw::WindowId> asked;
    std::thread requester;
    handler.on_resumed = [&](hw::ActiveEventLoop& active) {
        for (int i = 0; i < 2; ++i) windows.push_back(*active.create_window({.visible = false}));
        active.set_control_flow(hw::ControlFlow::wait());
        requester = std::thread([] {
            // Most likely the loop sleeps by then; if not, it still takes the request.
            std::this_thread::sleep_for(200ms);
            EXPECT_TRUE(hw::request_close_from_any_thread());
        });
    };
    handler.on_event = [&](hw::ActiveEventLoop& active, hw::WindowId id, const hw::WindowEvent& event) {
        if (!std::holds_alternative<hw::CloseRequested>(event)) return;
        asked.push_back(id);
        if (asked.size() == windows.size()) active.exit();
    };
    const bool ended = run_within(*loop, handler);
    requester.join();
    ASSERT_TRUE(ended);
    EXPECT_EQ(asked, (std::vector<hw::WindowId>{windows[0]->id(), windows[1]->id()}));
    windows.clear();
    loop.reset();
    EXPECT_FALSE(hw::request_close_from_any_thread());
}

TEST_F(X11Test, AParentThatIsGoneOrNoWindowIdIsAnError) {
    const ::Window parent = make_parent(50, 50);
    XDestroyWindow(x, parent);
    XSync(x, False);
    handler.on_resumed = [&](hw::ActiveEventLoop& active) {
        for (const std::uint64_t id : {std::uint64_t{parent}, std::uint64_t{0}, std::uint64_t{1} << 40}) {
            auto made = active.create_window({.parent = id});
            EXPECT_FALSE(made.has_value()) << id;
        }
        active.exit();
    };
    ASSERT_TRUE(run_within(*loop, handler));
}

// What the GPU layer does with a window: an OpenGL 3.3 core context, made
// current and presented, also inside a parent of another program.
TEST_F(X11Test, OpenGlContextOnPlainAndChildWindows) {
    const ::Window parent = make_parent(64, 48);
    handler.on_resumed = [&](hw::ActiveEventLoop& active) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        active.exit();
        auto plain = active.create_window({.visible = false});
        ASSERT_TRUE(plain.has_value());
        SDL_GLContext probe = create_gl_context((*plain)->sdl_window().value());
        if (probe == nullptr) GTEST_SKIP() << "no OpenGL 3.3 core here: " << SDL_GetError();
        SDL_GL_DeleteContext(probe);

        auto child = active.create_window({.visible = true, .parent = parent});
        ASSERT_TRUE(child.has_value()) << child.error();
        ASSERT_TRUE((*child)->supports_opengl());
        SDL_Window* sdl = (*child)->sdl_window().value();
        SDL_GLContext context = create_gl_context(sdl);
        ASSERT_NE(context, nullptr) << SDL_GetError();
        EXPECT_EQ(SDL_GL_MakeCurrent(sdl, context), 0) << SDL_GetError();
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(sdl, &width, &height);
        EXPECT_EQ(width, 64);
        EXPECT_EQ(height, 48);
        SDL_GL_SwapWindow(sdl);
        SDL_GL_DeleteContext(context);
    };
    ASSERT_TRUE(run_within(*loop, handler));
}

// What the software presenter does with a window (the message face, when
// there is no GPU): fill SDL's window surface, 0x00RRGGBB, and update it. The
// colour must reach the X window, here inside a parent of another program.
TEST_F(X11Test, SoftwareFramesReachAChildWindow) {
    const ::Window parent = make_parent(40, 30);
    std::shared_ptr<hw::Window> window;
    int iterations = 0;
    unsigned long pixel = 0;
    handler.on_resumed = [&](hw::ActiveEventLoop& active) {
        auto made = active.create_window({.visible = true, .parent = parent});
        ASSERT_TRUE(made.has_value()) << made.error();
        window = *made;
    };
    handler.on_about_to_wait = [&](hw::ActiveEventLoop& active) {
        SDL_Window* sdl = window->sdl_window().value();
        if (++iterations == 1) {
            // SDL's GL renderer behind the surface keeps a few blocks for good.
            IgnoredAllocations ignored;
            SDL_Surface* surface = SDL_GetWindowSurface(sdl);
            ASSERT_NE(surface, nullptr) << SDL_GetError();
            EXPECT_EQ(surface->w, 40);
            EXPECT_EQ(surface->h, 30);
            SDL_FillRect(surface, nullptr, 0x00ff8000);
            EXPECT_EQ(SDL_UpdateWindowSurface(sdl), 0) << SDL_GetError();
            active.set_control_flow(hw::ControlFlow::wait_until(Clock::now() + 30ms));
            return;
        }
        XImage* image = XGetImage(x, static_cast<::Window>(window->x11_window().value()), 20, 15, 1, 1, AllPlanes,
                                  ZPixmap);
        ASSERT_NE(image, nullptr);
        pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        active.exit();
    };
    ASSERT_TRUE(run_within(*loop, handler));
    EXPECT_EQ(pixel & 0xffffff, 0xff8000u);
}

// A window manager announces itself with a check window that names itself; a
// manager that ended leaves the root's property naming a window that is gone.
TEST_F(X11Test, AWindowManagerIsSeenOnlyByItsSelfNamingCheckWindow) {
    const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
    const ::Window root = DefaultRootWindow(x);
    auto name = [&](::Window on, ::Window named) {
        XChangeProperty(x, on, check, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&named), 1);
        XSync(x, False);
    };
    const ::Window manager = XCreateSimpleWindow(x, root, 0, 0, 1, 1, 0, 0, 0);
    const ::Window other = XCreateSimpleWindow(x, root, 0, 0, 1, 1, 0, 0, 0);
    const ::Window gone = XCreateSimpleWindow(x, root, 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(x, gone);
    name(manager, manager);
    name(other, manager);

    struct Case {
        const char* what;
        std::optional<::Window> root_names;
        bool running;
    };
    const Case cases[] = {
        {"no property on the root", std::nullopt, false},
        {"a check window that names itself", manager, true},
        {"a window that names another", other, false},
        {"a window that is gone", gone, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.root_names) {
            name(root, *c.root_names);
        } else {
            XDeleteProperty(x, root, check);
            XSync(x, False);
        }
        EXPECT_EQ(hw::detail::x11_window_manager_running(x), c.running);
    }
    XDeleteProperty(x, root, check);
    XSync(x, False);
}

TEST_F(X11Test, BorderlessFullScreenCoversTheScreenWithoutAWindowManager) {
    std::shared_ptr<hw::Window> window;
    std::vector<hw::PhysicalSize> sizes;
    handler.on_resumed = [&](hw::ActiveEventLoop& active) {
        auto made = active.create_window({.title = "Full", .visible = false});
        ASSERT_TRUE(made.has_value()) << made.error();
        window = *made;
        window->set_borderless_fullscreen();
        window->set_visible(true);
    };
    handler.on_event = [&](hw::ActiveEventLoop&, hw::WindowId, const hw::WindowEvent& event) {
        if (const auto* resized = std::get_if<hw::Resized>(&event)) sizes.push_back(resized->size);
    };
    int iterations = 0;
    handler.on_about_to_wait = [&](hw::ActiveEventLoop& active) {
        if (++iterations == 3) active.exit();
        active.set_control_flow(hw::ControlFlow::wait_until(Clock::now() + 20ms));
    };
    ASSERT_TRUE(run_within(*loop, handler));
    const XWindowAttributes a = attributes_of(static_cast<::Window>(window->x11_window().value()));
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.y, 0);
    EXPECT_EQ(a.width, 1024);
    EXPECT_EQ(a.height, 768);
    EXPECT_EQ(window->inner_size(), (hw::PhysicalSize{1024, 768}));
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back(), (hw::PhysicalSize{1024, 768}));
}

struct KeySeen {
    std::int32_t scancode;
    hw::ElementState state;
    bool synthetic;
    bool operator==(const KeySeen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const KeySeen& key) {
    return out << "{" << SDL_GetScancodeName(static_cast<SDL_Scancode>(key.scancode)) << ", "
               << (key.state == hw::ElementState::Pressed ? "pressed" : "released") << ", "
               << (key.synthetic ? "synthetic" : "real") << "}";
}

// Keys from the keyboard (here XTest) are real; the key SDL reports as held
// when the window gains the focus, and keys another client sends, are synthetic.
TEST_F(X11Test, KeyEventsKnowWhetherTheyCameFromTheKeyboard) {
    int xtest_event = 0, xtest_error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(x, &xtest_event, &xtest_error, &major, &minor)) GTEST_SKIP() << "no XTest";
    const KeyCode shift = XKeysymToKeycode(x, XK_Shift_L);
    const KeyCode a = XKeysymToKeycode(x, XK_a);
    const KeyCode b = XKeysymToKeycode(x, XK_b);

    std::shared_ptr<hw::Window> window;
    std::vector<KeySeen> keys;
    int phase = 0;
    handler.on_resumed = [&](hw::ActiveEventLoop& active) {
        auto made = active.create_window({.visible = false});
        ASSERT_TRUE(made.has_value()) << made.error();
        window = *made;
        window->set_borderless_fullscreen();
        // Held down before the window exists: SDL replays it on focus.
        XTestFakeKeyEvent(x, shift, True, 0);
        XSync(x, False);
        window->set_visible(true);
        // The focus comes before the key is let go.
        settle(x, *window);
    };
    handler.on_event = [&](hw::ActiveEventLoop&, hw::WindowId, const hw::WindowEvent& event) {
        if (const auto* key = std::get_if<hw::KeyboardInput>(&event)) {
            keys.push_back({key->scancode, key->state, key->synthetic});
        }
    };
    handler.on_about_to_wait = [&](hw::ActiveEventLoop& active) {
        switch (phase++) {
        case 1:
            XTestFakeKeyEvent(x, shift, False, 0);
            XTestFakeKeyEvent(x, a, True, 0);
            XTestFakeKeyEvent(x, a, False, 0);
            settle(x, *window);
            break;
        case 2: {
            XEvent sent{};
            sent.xkey.type = KeyPress;
            sent.xkey.display = x;
            sent.xkey.window = static_cast<::Window>(window->x11_window().value());
            sent.xkey.root = DefaultRootWindow(x);
            sent.xkey.keycode = b;
            sent.xkey.same_screen = True;
            XSendEvent(x, sent.xkey.window, True, KeyPressMask, &sent);
            settle(x, *window);
            break;
        }
        case 3:
            active.exit();
            return;
        default:
            break;
        }
        active.set_control_flow(hw::ControlFlow::wait_until(Clock::now() + 150ms));
    };
    ASSERT_TRUE(run_within(*loop, handler));
    const std::vector<KeySeen> expected{
        {SDL_SCANCODE_LSHIFT, hw::ElementState::Pressed, true},
        {SDL_SCANCODE_LSHIFT, hw::ElementState::Released, false},
        {SDL_SCANCODE_A, hw::ElementState::Pressed, false},
        {SDL_SCANCODE_A, hw::ElementState::Released, false},
        {SDL_SCANCODE_B, hw::ElementState::Pressed, true},
    };
    EXPECT_EQ(keys, expected);
}

// The cursor the X server shows over a full-screen window, with and without
// the cursor hidden (the second loop, as the program does, hides it before
// making its window).
TEST_F(X11Test, HiddenCursorIsBlankOverTheWindow) {
    int fixes_event = 0, fixes_error = 0;
    if (!XFixesQueryExtension(x, &fixes_event, &fixes_error)) GTEST_SKIP() << "no XFixes";
    for (const bool hide : {false, true}) {
        SCOPED_TRACE(hide);
        if (!loop) {
            auto created = hw::EventLoop::create();
            ASSERT_TRUE(created.has_value());
            loop.emplace(std::move(*created));
        }
        if (hide) loop->hide_cursor();
        std::shared_ptr<hw::Window> window;
        bool visible_pixels = false;
        int iterations = 0;
        ScriptedHandler shown;
        shown.on_resumed = [&](hw::ActiveEventLoop& active) {
            auto made = active.create_window({.visible = false});
            ASSERT_TRUE(made.has_value()) << made.error();
            window = *made;
            window->set_borderless_fullscreen();
            window->set_visible(true);
            XWarpPointer(x, None, DefaultRootWindow(x), 0, 0, 0, 0, 500, 400);
            XSync(x, False);
        };
        shown.on_about_to_wait = [&](hw::ActiveEventLoop& active) {
            if (++iterations == 3) {
                // The cursor as SDL has set it, not as it was before the server got to SDL's requests.
                settle(x, *window);
                XFixesCursorImage* image = XFixesGetCursorImage(x);
                ASSERT_NE(image, nullptr);
                for (int i = 0; i < image->width * image->height; ++i) {
                    if ((image->pixels[i] >> 24) != 0) visible_pixels = true;
                }
                XFree(image);
                active.exit();
                return;
            }
            active.set_control_flow(hw::ControlFlow::wait_until(Clock::now() + 30ms));
        };
        ASSERT_TRUE(run_within(*loop, shown));
        EXPECT_EQ(visible_pixels, !hide);
        window.reset();
        loop.reset();
    }
}

// Pointer input from the X server (XTest) as the window events that end a
// full-screen saver: positions in window pixels, wheel notches, buttons.
TEST_F(X11Test, PointerInputBecomesWindowEvents) {
    int xtest_event = 0, xtest_error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(x, &xtest_event, &xtest_error, &major, &minor)) GTEST_SKIP() << "no XTest";
    std::shared_ptr<hw::Window> window;
    std::vector<hw::WindowEvent> events;
    int phase = 0;
    handler.on_resumed = [&](hw::ActiveEventLoop& active) {
        auto made = active.create_window({.visible = false});
        ASSERT_TRUE(made.has_value()) << made.error();
        window = *made;
        window->set_borderless_fullscreen();
        window->set_visible(true);
    };
    handler.on_event = [&](hw::ActiveEventLoop&, hw::WindowId, const hw::WindowEvent& event) {
        if (phase >= 2 && !std::holds_alternative<hw::Resized>(event) &&
            !std::holds_alternative<hw::RedrawRequested>(event)) {
            events.push_back(event);
        }
    };
    handler.on_about_to_wait = [&](hw::ActiveEventLoop& active) {
        switch (phase++) {
        case 0:
            XTestFakeMotionEvent(x, 0, 100, 100, 0);
            settle(x, *window);
            break;
        case 1:
            break;  // the motion of phase 0 (and any from showing) is not recorded
        case 2:
            XTestFakeMotionEvent(x, 0, 115, 108, 0);
            XTestFakeButtonEvent(x, 4, True, 0);  // wheel up
            XTestFakeButtonEvent(x, 4, False, 0);
            XTestFakeButtonEvent(x, 1, True, 0);
            XTestFakeButtonEvent(x, 1, False, 0);
            settle(x, *window);
            break;
        default:
            active.exit();
            return;
        }
        active.set_control_flow(hw::ControlFlow::wait_until(Clock::now() + 150ms));
    };
    ASSERT_TRUE(run_within(*loop, handler));
    const std::vector<hw::WindowEvent> expected{
        hw::CursorMoved{115, 108},
        hw::MouseWheel{0, 1},
        hw::MouseInput{hw::ElementState::Pressed, 1},
        hw::MouseInput{hw::ElementState::Released, 1},
    };
    EXPECT_EQ(events, expected);
}

TEST_F(X11Test, WindowSizeQueryAnswersForRealWindowsOnly) {
    const ::Window live = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 123, 45, 0, 0, 0);
    const ::Window gone = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(x, gone);
    XSync(x, False);

    const auto size = hw::x11_window_size(live);
    ASSERT_TRUE(size.has_value()) << size.error();
    EXPECT_EQ(*size, (hw::PhysicalSize{123, 45}));
    for (const std::uint64_t id : {std::uint64_t{gone}, std::uint64_t{0}, std::uint64_t{1} << 40}) {
        const auto refused = hw::x11_window_size(id);
        ASSERT_FALSE(refused.has_value()) << id;
        EXPECT_FALSE(refused.error().empty());
    }

    const std::string display = getenv("DISPLAY");
    const std::string unused = horavelle_test::unused_x_display();
    ASSERT_FALSE(unused.empty());
    setenv("DISPLAY", unused.c_str(), 1);
    const auto no_display = hw::x11_window_size(live);
    setenv("DISPLAY", display.c_str(), 1);
    ASSERT_FALSE(no_display.has_value());
    EXPECT_NE(no_display.error().find(unused), std::string::npos) << no_display.error();
}

}  // namespace
}  // namespace horavelle_window_test
