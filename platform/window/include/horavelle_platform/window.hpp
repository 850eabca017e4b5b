#pragma once
// The window and event-loop shell: windows on SDL2 (X11, or SDL's offscreen
// driver for tests) and an event loop that calls an application back.
//
//     auto loop = EventLoop::create();                 // starts SDL's video subsystem
//     loop->run(app);                                  // until app calls exit()
//
// Each iteration of the loop, on the thread that runs it:
//   1. every pending event goes to `ApplicationHandler::window_event`;
//   2. every window whose redraw was requested gets one `RedrawRequested`
//      (a flag of our own, so it is delivered while the window is hidden too);
//   3. `ApplicationHandler::about_to_wait`;
//   4. the loop sleeps as the control flow says, unless a redraw is pending.
// `resumed` is called once, before the first iteration. `exit()` ends the loop
// as soon as the running callback returns; no further callback is made.
//
// The control flow is kept between iterations: a wait-until instant stays in
// force until the handler sets another one. Waits are rounded up to whole
// milliseconds and the loop never wakes before the instant, so a handler that
// sleeps until an instant a fraction of a millisecond away does not spin.
//
// Preview windows: a window with a `parent` (an X11 window id) is made as an X
// child window at the given position inside that window, handed to SDL. When
// the parent is destroyed the window gets `Destroyed`; X errors about windows
// that have gone away are logged at debug level and never end the process.
//
// Keyboard events carry a `synthetic` flag: true for key state that SDL replays
// on its own (the keys held down when the window gains the focus, the release of
// every key when it loses it) and for events that another X client sent with
// XSendEvent. Only key events that come from the keyboard itself are not
// synthetic. (Outside X11 every key event counts as not synthetic.)
//
// Threads: everything here belongs to the thread that created the event loop,
// except `Window::request_redraw`, which any thread may call; release windows
// on that thread too. One event loop per process: SDL has one event queue.
//
// Lifetimes: the loop and each window keep SDL's video subsystem up, so a
// window may outlive the loop (and a GPU surface holding it may outlive both).

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

struct SDL_Window;

namespace horavelle_platform::window {

using Instant = std::chrono::steady_clock::time_point;

// ------------------------------------------------------------------ geometry

struct PhysicalSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PhysicalSize&) const = default;
};

// In logical pixels: physical pixels divided by the scale factor.
struct LogicalSize {
    double width = 0;
    double height = 0;
    bool operator==(const LogicalSize&) const = default;
};

using Size = std::variant<LogicalSize, PhysicalSize>;

struct PhysicalPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const PhysicalPosition&) const = default;
};

// Names one window in events; never reused while the loop runs.
struct WindowId {
    std::uint32_t value = 0;
    bool operator==(const WindowId&) const = default;
};

// ------------------------------------------------------------------- windows

struct WindowAttributes {
    std::string title = "Window";
    // None: 800 x 600 logical pixels, or the parent's size for a child window.
    std::optional<Size> inner_size{};
    // None: where the system puts it, or (0, 0) inside a parent.
    std::optional<PhysicalPosition> position{};
    bool visible = true;
    bool decorations = true;
    // An X11 window id: the window becomes a child window inside it.
    std::optional<std::uint64_t> parent{};
    // Made so that an OpenGL context can draw into it (SDL_WINDOW_OPENGL). Set
    // SDL's GL attributes first (the GPU layer's `prepare_sdl_gl_window()`),
    // since they choose the window's visual. When no OpenGL is available the
    // window is made without it and a warning is logged.
    bool opengl = true;
};

class Window {
public:
    virtual ~Window() = default;

    virtual WindowId id() const = 0;

    virtual void set_visible(bool visible) = 0;
    virtual bool is_visible() const = 0;

    // Borderless and covering the whole monitor that holds the window (with or
    // without a window manager). Does nothing for a child window.
    virtual void set_borderless_fullscreen() = 0;

    // Asks for one `RedrawRequested` in the loop's next iteration; requests
    // made before it is delivered merge into one. Any thread may call it.
    virtual void request_redraw() = 0;

    // The client area in physical pixels.
    virtual PhysicalSize inner_size() const = 0;
    // Physical pixels per logical pixel (1.0 on X11, which does no scaling).
    virtual double scale_factor() const = 0;

    // The SDL window, for a GPU surface or a software presenter. Refused on any
    // thread but the loop's: SDL windows are not thread-safe.
    virtual std::expected<SDL_Window*, std::string> sdl_window() const = 0;
    // The X11 window id of the client area, when the window lives on X11.
    virtual std::optional<std::uint64_t> x11_window() const = 0;
    // Whether the window was made for OpenGL.
    virtual bool supports_opengl() const = 0;
};

// -------------------------------------------------------------------- events

enum class ElementState : std::uint8_t { Pressed, Released };

struct Resized {
    PhysicalSize size;
    bool operator==(const Resized&) const = default;
};
struct CloseRequested {
    bool operator==(const CloseRequested&) const = default;
};
// The window is gone: a child window whose parent was destroyed, or a window
// the application released while the loop ran.
struct Destroyed {
    bool operator==(const Destroyed&) const = default;
};
struct KeyboardInput {
    std::int32_t scancode = 0;  // SDL_Scancode: the physical key
    std::int32_t keycode = 0;   // SDL_Keycode: the key in the current layout
    ElementState state = ElementState::Pressed;
    bool repeat = false;
    bool synthetic = false;
    bool operator==(const KeyboardInput&) const = default;
};
// Relative to the client area's top-left corner, physical pixels.
struct CursorMoved {
    double x = 0;
    double y = 0;
    bool operator==(const CursorMoved&) const = default;
};
// In lines or notches; positive y is away from the user.
struct MouseWheel {
    double delta_x = 0;
    double delta_y = 0;
    bool operator==(const MouseWheel&) const = default;
};
struct MouseInput {
    ElementState state = ElementState::Pressed;
    std::uint8_t button = 0;  // 1 left, 2 middle, 3 right, 4 and up: extra buttons
    bool operator==(const MouseInput&) const = default;
};
enum class TouchPhase : std::uint8_t { Started, Moved, Ended };
struct Touch {
    TouchPhase phase = TouchPhase::Started;
    std::int64_t finger = 0;
    double x = 0;  // physical pixels in the client area
    double y = 0;
    bool operator==(const Touch&) const = default;
};
struct RedrawRequested {
    bool operator==(const RedrawRequested&) const = default;
};

using WindowEvent = std::variant<Resized, CloseRequested, Destroyed, KeyboardInput, CursorMoved, MouseWheel,
                                 MouseInput, Touch, RedrawRequested>;

// "Resized", "CloseRequested", ...: the event's kind, for log lines.
std::string_view event_name(const WindowEvent& event);

// ---------------------------------------------------------------- event loop

// When the loop sleeps after `about_to_wait`.
class ControlFlow {
public:
    enum class Kind : std::uint8_t { Wait, WaitUntil, Poll };

    // Until the next event (the default).
    static ControlFlow wait() { return ControlFlow(Kind::Wait, {}); }
    // Until the next event or `instant`, whichever comes first.
    static ControlFlow wait_until(Instant instant) { return ControlFlow(Kind::WaitUntil, instant); }
    // Not at all.
    static ControlFlow poll() { return ControlFlow(Kind::Poll, {}); }

    Kind kind() const { return kind_; }
    // Meaningful for WaitUntil only.
    Instant instant() const { return instant_; }
    bool operator==(const ControlFlow&) const = default;

private:
    ControlFlow(Kind kind, Instant instant) : kind_(kind), instant_(instant) {}
    Kind kind_;
    Instant instant_;
};

// The loop as its callbacks see it.
class ActiveEventLoop {
public:
    virtual ~ActiveEventLoop() = default;
    // Fails with a message when SDL or X refuses the window (for a child window,
    // also when the parent does not exist).
    virtual std::expected<std::shared_ptr<Window>, std::string> create_window(const WindowAttributes& attributes) = 0;
    virtual void exit() = 0;
    virtual bool exiting() const = 0;
    virtual void set_control_flow(ControlFlow flow) = 0;
    virtual ControlFlow control_flow() const = 0;
};

class ApplicationHandler {
public:
    virtual ~ApplicationHandler() = default;
    virtual void resumed(ActiveEventLoop& loop) = 0;
    virtual void window_event(ActiveEventLoop& loop, WindowId window, const WindowEvent& event) = 0;
    virtual void about_to_wait(ActiveEventLoop& loop) = 0;
};

struct EventLoopError {
    enum class Kind : std::uint8_t {
        // The system has no display that SDL can use.
        NotSupported,
        // The system refused something the loop needs.
        Os,
        // `run` was called on a loop that has run already.
        AlreadyRun,
    };
    Kind kind = Kind::Os;
    std::string message;

    // `Os("SDL could not start its video subsystem: ...")`: the kind, then the
    // message as debug_quoted writes it.
    std::string debug_form() const;
};

// The text in double quotes, with backslash and double quote escaped by a
// backslash, and every control character (C0, DEL, C1) written as an escape
// ("\n", "\t", "\r", "\0", otherwise "\u{1b}"), so that no text can send
// control codes to a terminal. Bytes that are not UTF-8 are written as "\x{ff}".
std::string debug_quoted(std::string_view text);

class EventLoop {
public:
    // Starts SDL's video subsystem (SDL_VIDEODRIVER chooses the driver; X11 by
    // default) and, on X11, the process-wide X error handler.
    static std::expected<EventLoop, EventLoopError> create();

    EventLoop(EventLoop&&) noexcept;
    EventLoop& operator=(EventLoop&&) noexcept;
    ~EventLoop();

    // Runs until the handler calls `exit()`. A loop runs once.
    std::expected<void, EventLoopError> run(ApplicationHandler& handler);

    // Hides the mouse cursor over every window of this process, those made later
    // too, for as long as the process lives.
    void hide_cursor();

    // The name of SDL's video driver in use, as "x11" or "offscreen".
    std::string video_driver() const;

    struct Shared;

private:
    explicit EventLoop(std::shared_ptr<Shared> shared);
    std::shared_ptr<Shared> shared_;
};

}  // namespace horavelle_platform::window
