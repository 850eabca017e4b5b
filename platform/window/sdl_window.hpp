/*
 * Wraps one SDL window, which SDL either makes itself or adopts after create_child() has made it
 * inside a foreign X window; create() takes the second path when a parent is given. Each object
 * shares the loop's state, and its destructor leaves the id there if the loop is running, so that
 * the release can still be told.
 */
#pragma once
// The SDL implementation of `Window`, plain or as an X child window.

#include "horavelle_platform/window.hpp"
#include "loop_shared.hpp"

#include <SDL.h>

#include <atomic>
#include <expected>
#include <memory>
#include <optional>
#include <string>

union _XEvent;

namespace horavelle_platform::window {

class SdlWindow final : public Window {
public:
    static std::expected<std::shared_ptr<SdlWindow>, std::string> create(std::shared_ptr<EventLoop::Shared> shared,
                                                                         const WindowAttributes& attributes);
    ~SdlWindow() override;

    WindowId id() const override { return WindowId{id_}; }
    void set_visible(bool visible) override;
    bool is_visible() const override { return visible_; }
    void set_borderless_fullscreen() override;
    void request_redraw() override;
    PhysicalSize inner_size() const override;
    double scale_factor() const override;
    std::expected<SDL_Window*, std::string> sdl_window() const override;
    std::optional<std::uint64_t> x11_window() const override;
    bool supports_opengl() const override { return opengl_; }

    // The loop's side.
    SDL_Window* raw() const { return window_; }
    bool redraw_pending() const { return redraw_.load(std::memory_order_relaxed); }
    // Reads and clears in one step, so a request from another thread is either taken now or left
    // for the next call, never lost in between.
    bool take_redraw() { return redraw_.exchange(false, std::memory_order_relaxed); }
    bool is_child() const { return child_.has_value(); }
    // An X event on SDL's connection; what it means for this window, if anything.
    std::optional<WindowEvent> on_x_event(const _XEvent& event);

private:
    struct Child {
        _XDisplay* display = nullptr;  // SDL's connection
        unsigned long window = 0;
        unsigned long parent = 0;
        unsigned long colormap = 0;
        // Set when the child starts at exactly the parent's size, even if that size was asked for.
        bool follows_parent_size = false;
        // Once set, set_visible() does nothing and the destructor leaves both X windows alone and
        // queues no second `Destroyed`.
        bool gone = false;  // destroyed with its parent
    };

    SdlWindow(std::shared_ptr<EventLoop::Shared> shared, SDL_Window* window, bool opengl, std::optional<Child> child);
    static std::expected<std::shared_ptr<SdlWindow>, std::string> create_child(
        std::shared_ptr<EventLoop::Shared> shared, const WindowAttributes& attributes);
    void refresh_cursor() const;

    std::shared_ptr<EventLoop::Shared> shared_;
    SDL_Window* window_;
    // Kept here because the destructor needs it after SDL's window is gone.
    std::uint32_t id_;
    bool opengl_;
    bool visible_ = false;
    std::optional<Child> child_;
    std::atomic<bool> redraw_{false};
};

// Physical pixels per SDL window coordinate.
double pixel_scale(SDL_Window* window);

}  // namespace horavelle_platform::window
