#include "sdl_window.hpp"

#include "horavelle_platform/leak_check.hpp"
#include "horavelle_platform/log.hpp"
#include "x11_errors.hpp"
#include "x11_window_manager.hpp"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace horavelle_platform::window {
namespace {

constexpr horavelle_platform::log::Target logger{"horavelle_platform::window"};

constexpr int default_width = 800;
constexpr int default_height = 600;
// X takes sides up to 32767; beyond a few screens nothing is drawn anyway.
constexpr double max_side = 16384;

int clamp_side(double side) {
    if (!(side >= 1)) return 1;  // also NaN
    return static_cast<int>(std::lround(std::min(side, max_side)));
}

// The size in physical pixels; before the window exists its monitor's scale is
// unknown, and SDL on X11 does no scaling, so a logical pixel is a physical one.
std::pair<int, int> physical_size(const Size& size) {
    if (const auto* logical = std::get_if<LogicalSize>(&size)) {
        return {clamp_side(logical->width), clamp_side(logical->height)};
    }
    const auto& physical = std::get<PhysicalSize>(size);
    return {clamp_side(physical.width), clamp_side(physical.height)};
}

struct X11Visual {
    Display* display = nullptr;
    Visual* visual = nullptr;
    int depth = 0;
};

// SDL's X connection and the visual SDL picks for a window (for OpenGL, the one
// that matches the framebuffer configuration of its GL contexts), read from a
// hidden 1 x 1 window made only for that.
std::expected<X11Visual, std::string> sdl_x11_visual(bool& opengl) {
    const Uint32 flags = SDL_WINDOW_HIDDEN | (opengl ? SDL_WINDOW_OPENGL : 0);
    SDL_Window* probe = nullptr;
    {
        leak_check::IgnoredAllocations sdl;
        probe = SDL_CreateWindow("", 0, 0, 1, 1, flags);
        if (probe == nullptr && opengl) {
            logger.warn("No OpenGL for the window, made without it: {}", SDL_GetError());
            opengl = false;
            probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
        }
    }
    if (probe == nullptr) return std::unexpected(fmt::format("SDL cannot make a window: {}", SDL_GetError()));
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    X11Visual result;
    if (SDL_GetWindowWMInfo(probe, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) != 0) {
            result = X11Visual{info.info.x11.display, attributes.visual, attributes.depth};
        }
    }
    SDL_DestroyWindow(probe);
    if (result.display == nullptr) return std::unexpected(std::string("SDL gives no X11 window"));
    return result;
}

}  // namespace

double pixel_scale(SDL_Window* window) {
    int width = 0, height = 0, pixel_width = 0, pixel_height = 0;
    SDL_GetWindowSize(window, &width, &height);
    SDL_GetWindowSizeInPixels(window, &pixel_width, &pixel_height);
    if (width <= 0 || pixel_width <= 0) return 1.0;
    return static_cast<double>(pixel_width) / width;
}

SdlWindow::SdlWindow(std::shared_ptr<EventLoop::Shared> shared, SDL_Window* window, bool opengl,
                     std::optional<Child> child)
    : shared_(std::move(shared)),
      window_(window),
      id_(SDL_GetWindowID(window)),
      opengl_(opengl),
      child_(std::move(child)) {}

std::expected<std::shared_ptr<SdlWindow>, std::string> SdlWindow::create(std::shared_ptr<EventLoop::Shared> shared,
                                                                         const WindowAttributes& attributes) {
    if (attributes.parent) return create_child(std::move(shared), attributes);

    const auto [width, height] = physical_size(attributes.inner_size.value_or(LogicalSize{default_width, default_height}));
    const int x = attributes.position ? attributes.position->x : static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
    const int y = attributes.position ? attributes.position->y : static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
    // Made hidden and shown afterwards, so that what follows creation (a full
    // screen, the cursor) is in place when the window appears.
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    if (!attributes.decorations) flags |= SDL_WINDOW_BORDERLESS;
    bool opengl = attributes.opengl;
    SDL_Window* window = nullptr;
    {
        leak_check::IgnoredAllocations sdl;
        window = SDL_CreateWindow(attributes.title.c_str(), x, y, width, height,
                                  flags | (opengl ? SDL_WINDOW_OPENGL : 0));
        if (window == nullptr && opengl) {
            logger.warn("No OpenGL for the window, made without it: {}", SDL_GetError());
            opengl = false;
            window = SDL_CreateWindow(attributes.title.c_str(), x, y, width, height, flags);
        }
    }
    if (window == nullptr) return std::unexpected(fmt::format("SDL cannot make a window: {}", SDL_GetError()));

    auto result = std::shared_ptr<SdlWindow>(new SdlWindow(std::move(shared), window, opengl, std::nullopt));
    result->refresh_cursor();
    if (attributes.visible) result->set_visible(true);
    return result;
}

std::expected<std::shared_ptr<SdlWindow>, std::string> SdlWindow::create_child(
    std::shared_ptr<EventLoop::Shared> shared, const WindowAttributes& attributes) {
    const std::uint64_t parent = *attributes.parent;
    if (!shared->x11) {
        return std::unexpected(fmt::format("a window inside X window {:#x} needs SDL's X11 video driver, not '{}'",
                                           parent, SDL_GetCurrentVideoDriver()));
    }
    if (parent == 0 || parent > 0x1FFFFFFF) return std::unexpected(fmt::format("{} is not an X window id", parent));

    bool opengl = attributes.opengl;
    auto visual = sdl_x11_visual(opengl);
    if (!visual) return std::unexpected(visual.error());
    Display* display = visual->display;
    const auto parent_window = static_cast<::Window>(parent);

    detail::XErrorTrap trap(display);
    XWindowAttributes parent_attributes{};
    if (XGetWindowAttributes(display, parent_window, &parent_attributes) == 0 || !trap.sync_ok()) {
        const std::string cause = trap.error_text();
        return std::unexpected(fmt::format("X window {:#x} cannot hold a window: {}", parent,
                                           cause.empty() ? std::string("no such window") : cause));
    }
    int width = std::max(parent_attributes.width, 1);
    int height = std::max(parent_attributes.height, 1);
    if (attributes.inner_size) std::tie(width, height) = physical_size(*attributes.inner_size);
    const bool follows = width == parent_attributes.width && height == parent_attributes.height;
    const int x = attributes.position ? attributes.position->x : 0;
    const int y = attributes.position ? attributes.position->y : 0;

    // The visual SDL would choose, not the parent's: GL contexts are made for
    // that one, and a parent may well use another (a 32-bit one, say).
    XSetWindowAttributes set{};
    set.colormap = XCreateColormap(display, parent_attributes.root, visual->visual, AllocNone);
    set.border_pixel = 0;
    set.background_pixel = 0;
    // What SDL needs to follow the window (size, mapping, exposure); no input,
    // so that clicks and keys reach the parent's program as before.
    set.event_mask = StructureNotifyMask | ExposureMask;
    const ::Window child = XCreateWindow(display, parent_window, x, y, static_cast<unsigned>(width),
                                         static_cast<unsigned>(height), 0, visual->depth, InputOutput,
                                         visual->visual, CWColormap | CWBorderPixel | CWBackPixel | CWEventMask, &set);
    // The parent's size changes and its end reach us through SDL's connection.
    XSelectInput(display, parent_window, StructureNotifyMask);
    if (!trap.sync_ok()) {
        const std::string cause = trap.error_text();
        XDestroyWindow(display, child);
        XFreeColormap(display, set.colormap);
        trap.sync_ok();
        return std::unexpected(fmt::format("cannot make a window inside X window {:#x}: {}", parent, cause));
    }

    SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, opengl ? "1" : "0");
    SDL_Window* window = nullptr;
    {
        leak_check::IgnoredAllocations sdl;
        window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(child));
    }
    SDL_ResetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL);
    if (window == nullptr) {
        const std::string cause = SDL_GetError();
        XDestroyWindow(display, child);
        XFreeColormap(display, set.colormap);
        trap.sync_ok();
        return std::unexpected(fmt::format("SDL cannot take the window inside X window {:#x}: {}", parent, cause));
    }
    if (!attributes.title.empty()) SDL_SetWindowTitle(window, attributes.title.c_str());

    Child data{display, child, parent_window, set.colormap, follows, false};
    auto result = std::shared_ptr<SdlWindow>(new SdlWindow(std::move(shared), window, opengl, data));
    result->refresh_cursor();
    if (attributes.visible) result->set_visible(true);
    return result;
}

SdlWindow::~SdlWindow() {
    SDL_DestroyWindow(window_);
    if (child_) {
        // A foreign window stays with whoever made it: us.
        Display* display = child_->display;
        if (!child_->gone) {
            XSelectInput(display, child_->parent, NoEventMask);
            XDestroyWindow(display, child_->window);
        }
        XFreeColormap(display, child_->colormap);
        XFlush(display);
    }
    const bool already_told = child_ && child_->gone;
    if (shared_->running && !already_told) shared_->released.push_back(WindowId{id_});
}

void SdlWindow::set_visible(bool visible) {
    if (child_) {
        if (child_->gone) return;
        // Mapped directly: SDL waits for a map notification of windows it made
        // itself, and the parent (hence the child) may be gone meanwhile.
        if (visible) {
            XMapWindow(child_->display, child_->window);
        } else {
            XUnmapWindow(child_->display, child_->window);
        }
        XFlush(child_->display);
    } else if (visible) {
        SDL_ShowWindow(window_);
    } else {
        SDL_HideWindow(window_);
    }
    visible_ = visible;
    if (visible) refresh_cursor();
}

void SdlWindow::set_borderless_fullscreen() {
    if (child_) return;
    const int index = SDL_GetWindowDisplayIndex(window_);
    SDL_Rect bounds{};
    if (index < 0 || SDL_GetDisplayBounds(index, &bounds) != 0) {
        logger.warn("No monitor to fill with the window: {}", SDL_GetError());
        return;
    }
    // The window manager's full-screen state is only a request, and without a
    // window manager nobody grants it: cover the monitor ourselves as well.
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
    // Nobody to ask on an X display without a window manager, and SDL would
    // wait a tenth of a second for the answer each time the window is shown.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 &&
        !detail::x11_window_manager_running(info.info.x11.display)) {
        logger.debug("No window manager: the window covers the monitor by itself");
        return;
    }
    if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        logger.warn("The window manager keeps the window from full screen: {}", SDL_GetError());
    }
}

void SdlWindow::request_redraw() {
    const bool was_pending = redraw_.exchange(true, std::memory_order_relaxed);
    if (!was_pending && !shared_->on_owner_thread() && shared_->wake_event != 0) {
        SDL_Event wake{};
        wake.type = shared_->wake_event;
        SDL_PushEvent(&wake);
    }
}

PhysicalSize SdlWindow::inner_size() const {
    int width = 0, height = 0;
    SDL_GetWindowSizeInPixels(window_, &width, &height);
    return PhysicalSize{static_cast<std::uint32_t>(std::max(width, 0)), static_cast<std::uint32_t>(std::max(height, 0))};
}

double SdlWindow::scale_factor() const { return pixel_scale(window_); }

std::expected<SDL_Window*, std::string> SdlWindow::sdl_window() const {
    if (!shared_->on_owner_thread()) {
        return std::unexpected(std::string("the window can only be drawn into from the thread of its event loop"));
    }
    return window_;
}

std::optional<std::uint64_t> SdlWindow::x11_window() const {
    if (child_) return child_->window;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        return static_cast<std::uint64_t>(info.info.x11.window);
    }
    return std::nullopt;
}

std::optional<WindowEvent> SdlWindow::on_x_event(const _XEvent& event) {
    if (!child_ || child_->gone) return std::nullopt;
    if (event.xany.display != child_->display) return std::nullopt;
    switch (event.type) {
    case DestroyNotify:
        // The parent takes its children along, the child first.
        if (event.xdestroywindow.window == child_->window || event.xdestroywindow.window == child_->parent) {
            child_->gone = true;
            visible_ = false;
            return Destroyed{};
        }
        break;
    case ConfigureNotify:
        if (event.xconfigure.window == child_->parent && child_->follows_parent_size) {
            // SDL reports the child's own configure event as a size change.
            XResizeWindow(child_->display, child_->window, static_cast<unsigned>(std::max(event.xconfigure.width, 1)),
                          static_cast<unsigned>(std::max(event.xconfigure.height, 1)));
            XFlush(child_->display);
        }
        break;
    default:
        break;
    }
    return std::nullopt;
}

void SdlWindow::refresh_cursor() const {
    // SDL gives a hidden cursor only to the windows there are when it is hidden;
    // setting no cursor makes SDL apply its state to every window again.
    if (shared_->cursor_hidden) SDL_SetCursor(nullptr);
}

}  // namespace horavelle_platform::window
