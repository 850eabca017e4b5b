#include "horavelle_platform/window.hpp"

#include "close_requests.hpp"
#include "event_translation.hpp"
#include "horavelle_platform/leak_check.hpp"
#include "horavelle_platform/log.hpp"
#include "loop_shared.hpp"
#include "sdl_window.hpp"
#include "x11_errors.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace horavelle_platform::window {
namespace {

constexpr horavelle_platform::log::Target logger{"horavelle_platform::window"};

// The loop as the handler's callbacks see it.
class Active final : public ActiveEventLoop {
public:
    explicit Active(std::shared_ptr<EventLoop::Shared> shared) : shared_(std::move(shared)) {}

    std::expected<std::shared_ptr<Window>, std::string> create_window(const WindowAttributes& attributes) override {
        auto window = SdlWindow::create(shared_, attributes);
        if (!window) return std::unexpected(window.error());
        shared_->windows.push_back(*window);
        logger.debug("Window {} made: {} x {} pixels", (*window)->id().value, (*window)->inner_size().width,
                     (*window)->inner_size().height);
        return std::shared_ptr<Window>(std::move(*window));
    }
    void exit() override { shared_->exit_requested = true; }
    bool exiting() const override { return shared_->exit_requested; }
    void set_control_flow(ControlFlow flow) override { shared_->flow = flow; }
    ControlFlow control_flow() const override { return shared_->flow; }

private:
    std::shared_ptr<EventLoop::Shared> shared_;
};

class Runner {
public:
    Runner(std::shared_ptr<EventLoop::Shared> shared, ApplicationHandler& handler)
        : shared_(*shared), active_(std::move(shared)), handler_(handler) {}

    void run() {
        handler_.resumed(active_);
        while (!shared_.exit_requested) {
            take_events();
            if (shared_.exit_requested) break;
            deliver_redraws();
            if (shared_.exit_requested) break;
            handler_.about_to_wait(active_);
            if (shared_.exit_requested) break;
            sleep();
        }
    }

private:
    void dispatch(WindowId id, const WindowEvent& event) {
        if (shared_.exit_requested) return;
        handler_.window_event(active_, id, event);
    }

    void take_events() {
        SDL_Event event;
        while (!shared_.exit_requested && SDL_PollEvent(&event) != 0) handle(event);
        while (!shared_.exit_requested && !shared_.released.empty()) {
            const WindowId id = shared_.released.front();
            shared_.released.erase(shared_.released.begin());
            dispatch(id, Destroyed{});
        }
    }

    void handle(const SDL_Event& event) {
        switch (event.type) {
        case SDL_SYSWMEVENT:
            if (event.syswm.msg != nullptr && event.syswm.msg->subsystem == SDL_SYSWM_X11) {
                const XEvent& x_event = event.syswm.msg->msg.x11.event;
                shared_.key_origin.note_x_event(x_event.type, x_event.xany.send_event != 0);
                for (const auto& window : shared_.live_windows()) {
                    if (!window->is_child()) continue;
                    if (auto translated = window->on_x_event(x_event)) dispatch(window->id(), *translated);
                }
            }
            return;
        case SDL_QUIT: {
            // An interrupt or termination signal: every window is asked to close.
            const auto windows = shared_.live_windows();
            if (windows.empty()) shared_.exit_requested = true;
            for (const auto& window : windows) dispatch(window->id(), CloseRequested{});
            return;
        }
        case SDL_WINDOWEVENT:
            handle_window_event(event.window);
            return;
        default:
            break;
        }
        if (auto translated = translate_event(event, shared_.key_origin)) {
            if (const auto window = shared_.find(translated->sdl_window_id)) dispatch(window->id(), translated->event);
        }
    }

    void handle_window_event(const SDL_WindowEvent& event) {
        const auto window = shared_.find(event.windowID);
        if (!window) return;
        switch (event.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            const double scale = pixel_scale(window->raw());
            const auto side = [scale](Sint32 value) {
                return static_cast<std::uint32_t>(std::max(0.0, std::round(value * scale)));
            };
            dispatch(window->id(), Resized{PhysicalSize{side(event.data1), side(event.data2)}});
            break;
        }
        case SDL_WINDOWEVENT_CLOSE:
            dispatch(window->id(), CloseRequested{});
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            window->request_redraw();
            break;
        default:
            break;
        }
    }

    void deliver_redraws() {
        for (const auto& window : shared_.live_windows()) {
            if (shared_.exit_requested) return;
            if (window->take_redraw()) dispatch(window->id(), RedrawRequested{});
        }
    }

    bool work_pending() {
        if (!shared_.released.empty()) return true;
        const auto windows = shared_.live_windows();
        return std::any_of(windows.begin(), windows.end(), [](const auto& w) { return w->redraw_pending(); });
    }

    void sleep() {
        if (work_pending()) return;
        switch (shared_.flow.kind()) {
        case ControlFlow::Kind::Poll:
            return;
        case ControlFlow::Kind::Wait:
            SDL_WaitEvent(nullptr);
            return;
        case ControlFlow::Kind::WaitUntil:
            break;
        }
        // SDL counts whole milliseconds and may wake a little early: wait again
        // for what is left, rounded up, until the instant has passed.
        const Instant until = shared_.flow.instant();
        for (;;) {
            const Instant now = std::chrono::steady_clock::now();
            if (now >= until) return;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
            const int timeout = static_cast<int>(std::min<std::int64_t>(left, INT_MAX));
            if (SDL_WaitEventTimeout(nullptr, timeout) != 0) return;
        }
    }

    EventLoop::Shared& shared_;
    Active active_;
    ApplicationHandler& handler_;
};

}  // namespace

// Made once SDL's video subsystem (and with it the event queue) is up.
EventLoop::Shared::Shared() { detail::open_close_requests(); }

EventLoop::Shared::~Shared() {
    detail::close_close_requests();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::shared_ptr<SdlWindow> EventLoop::Shared::find(std::uint32_t sdl_id) {
    for (const auto& weak : windows) {
        auto window = weak.lock();
        if (window && window->id().value == sdl_id) return window;
    }
    return nullptr;
}

std::vector<std::shared_ptr<SdlWindow>> EventLoop::Shared::live_windows() {
    std::erase_if(windows, [](const auto& weak) { return weak.expired(); });
    std::vector<std::shared_ptr<SdlWindow>> result;
    result.reserve(windows.size());
    for (const auto& weak : windows) {
        if (auto window = weak.lock()) result.push_back(std::move(window));
    }
    return result;
}

EventLoop::EventLoop(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
EventLoop::EventLoop(EventLoop&&) noexcept = default;
EventLoop& EventLoop::operator=(EventLoop&&) noexcept = default;
EventLoop::~EventLoop() = default;

std::expected<EventLoop, EventLoopError> EventLoop::create() {
    // Closing the last window is the application's business, not a reason to quit.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Touches come as touch events only, not also as mouse events.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // A full-screen clock stays when another window takes the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Showing a clock is no reason to keep the system's own screen saver away.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // SDL puts back, when it shuts down, the X error handler it found when it
    // started: let that be ours, so that no X error ends the process then either.
    detail::install_forgiving_x_error_handler();
    int started = 0;
    {
        leak_check::IgnoredAllocations sdl;
        started = SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    if (started != 0) {
        return std::unexpected(EventLoopError{EventLoopError::Kind::NotSupported,
                                              fmt::format("SDL could not start its video subsystem: {}", SDL_GetError())});
    }
    // Without a display SDL falls back to a driver that shows nothing; a clock
    // nobody can see is a failure unless that driver was asked for (as tests do).
    const char* chosen = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    bool invisible = chosen != nullptr && (std::strcmp(chosen, "offscreen") == 0 || std::strcmp(chosen, "dummy") == 0);
    if (invisible && (asked == nullptr || std::strstr(asked, chosen) == nullptr)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return std::unexpected(EventLoopError{EventLoopError::Kind::NotSupported,
                                              "no display to show the clock on (is DISPLAY set?)"});
    }
    auto shared = std::make_shared<Shared>();
    // The hint above is read only when the subsystem starts; it may have been
    // started before us (by the GPU layer).
    SDL_EnableScreenSaver();
    const char* driver = SDL_GetCurrentVideoDriver();
    shared->x11 = driver != nullptr && std::strcmp(driver, "x11") == 0;
    if (shared->x11) {
        detail::install_forgiving_x_error_handler();
        // Every X event SDL handles is shown to us first: the end of a preview's
        // parent, and which key events come from the keyboard.
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
    // No text is typed into a clock; without text input no input method holds
    // key events back.
    SDL_StopTextInput();
    const Uint32 wake = SDL_RegisterEvents(1);
    shared->wake_event = wake == static_cast<Uint32>(-1) ? 0 : wake;
    logger.debug("Event loop on SDL's '{}' video driver", driver != nullptr ? driver : "");
    return EventLoop(std::move(shared));
}

std::expected<void, EventLoopError> EventLoop::run(ApplicationHandler& handler) {
    if (!shared_->on_owner_thread()) {
        return std::unexpected(EventLoopError{EventLoopError::Kind::Os,
                                              "the event loop runs only on the thread that made it"});
    }
    if (shared_->ran) {
        return std::unexpected(EventLoopError{EventLoopError::Kind::AlreadyRun, "the event loop has run already"});
    }
    shared_->ran = true;
    shared_->running = true;
    Runner(shared_, handler).run();
    shared_->running = false;
    shared_->released.clear();
    return {};
}

void EventLoop::hide_cursor() {
    shared_->cursor_hidden = true;
    SDL_ShowCursor(SDL_DISABLE);
    SDL_SetCursor(nullptr);
}

std::string EventLoop::video_driver() const {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr ? driver : "";
}

}  // namespace horavelle_platform::window
