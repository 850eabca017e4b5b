#pragma once
// State shared by the event loop and its windows. Windows hold it, so SDL's video
// subsystem stays up until the loop and every window are gone, in any order.

#include "horavelle_platform/window.hpp"

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

struct _XDisplay;

namespace horavelle_platform::window {

class SdlWindow;

// Tells key events that come from the keyboard from key state that SDL replays.
// SDL reports every X event it handles (SDL_SYSWMEVENT) just before the events it
// makes of it, so a key event is real only when it follows the X key event it
// came from.
class KeyOrigin {
public:
    // An X event that SDL is about to handle.
    void note_x_event(int type, bool sent_by_client);
    // For each SDL key event, in order: whether it is synthetic.
    bool take_synthetic();

private:
    bool seen_x_events_ = false;
    bool armed_ = false;
    bool sent_by_client_ = false;
};

struct EventLoop::Shared {
    Shared();
    ~Shared();
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    std::thread::id owner = std::this_thread::get_id();
    bool x11 = false;
    std::uint32_t wake_event = 0;  // an SDL user event type that only wakes the loop

    bool ran = false;
    bool running = false;
    bool exit_requested = false;
    ControlFlow flow = ControlFlow::wait();
    bool cursor_hidden = false;

    // In creation order; expired entries are dropped when met.
    std::vector<std::weak_ptr<SdlWindow>> windows;
    // Windows released while the loop ran, still to be told as `Destroyed`.
    std::vector<WindowId> released;
    KeyOrigin key_origin;

    std::shared_ptr<SdlWindow> find(std::uint32_t sdl_id);
    std::vector<std::shared_ptr<SdlWindow>> live_windows();
    bool on_owner_thread() const { return std::this_thread::get_id() == owner; }
};

}  // namespace horavelle_platform::window
