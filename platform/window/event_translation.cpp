/*
 * Turns SDL's keyboard, mouse and touch events into window events, with pointer positions scaled
 * to physical pixels. For keys it also decides whether the keyboard was the source: the loop
 * reports each X event to the key origin first, and translating a key event then uses up that
 * note. The order of the two calls therefore matters.
 */
#include "event_translation.hpp"

#include "sdl_window.hpp"

namespace horavelle_platform::window {
namespace {

ElementState state_of(Uint8 state) { return state == SDL_PRESSED ? ElementState::Pressed : ElementState::Released; }

// The scale of the window with this SDL id, 1 when it is not (or no longer) there.
double scale_of(Uint32 window_id) {
    SDL_Window* window = SDL_GetWindowFromID(window_id);
    return window != nullptr ? pixel_scale(window) : 1.0;
}

}  // namespace

// Any X event other than a key press or release disarms, so a key event that SDL makes up while
// handling a focus change finds nothing to vouch for it.
void KeyOrigin::note_x_event(int type, bool sent_by_client) {
    seen_x_events_ = true;
    armed_ = type == 2 /* KeyPress */ || type == 3 /* KeyRelease */;
    sent_by_client_ = armed_ && sent_by_client;
}

bool KeyOrigin::take_synthetic() {
    // Without X events there is nothing to judge by, so the key counts as real.
    if (!seen_x_events_) return false;
    const bool real = armed_ && !sent_by_client_;
    // One X key event vouches for one SDL key event; a second one before the next note is
    // synthetic.
    armed_ = false;
    return !real;
}

std::optional<TranslatedEvent> translate_event(const SDL_Event& event, KeyOrigin& keys) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return TranslatedEvent{event.key.windowID,
                               KeyboardInput{static_cast<std::int32_t>(event.key.keysym.scancode),
                                             static_cast<std::int32_t>(event.key.keysym.sym),
                                             state_of(event.key.state), event.key.repeat != 0,
                                             keys.take_synthetic()}};
    case SDL_MOUSEMOTION: {
        // Mouse events that SDL derives from a touch are dropped, since the finger events below
        // already report it.
        if (event.motion.which == SDL_TOUCH_MOUSEID) return std::nullopt;
        const double scale = scale_of(event.motion.windowID);
        return TranslatedEvent{event.motion.windowID, CursorMoved{event.motion.x * scale, event.motion.y * scale}};
    }
    case SDL_MOUSEWHEEL: {
        if (event.wheel.which == SDL_TOUCH_MOUSEID) return std::nullopt;
        // A flipped wheel reports its amounts negated, so -1.0 becomes 1.0 here and the direction
        // means the same on every setting.
        const double sign = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0 : 1.0;
        return TranslatedEvent{event.wheel.windowID,
                               MouseWheel{sign * event.wheel.preciseX, sign * event.wheel.preciseY}};
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.which == SDL_TOUCH_MOUSEID) return std::nullopt;
        return TranslatedEvent{event.button.windowID, MouseInput{state_of(event.button.state), event.button.button}};
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        const TouchPhase phase = event.type == SDL_FINGERDOWN   ? TouchPhase::Started
                                 : event.type == SDL_FINGERUP ? TouchPhase::Ended
                                                              : TouchPhase::Moved;
        // Finger positions are fractions of the window.
        double x = event.tfinger.x, y = event.tfinger.y;
        // A finger at 0.25 in a window 800 pixels wide gives x = 200. If the window is gone, the
        // fractions stay as they are.
        if (SDL_Window* window = SDL_GetWindowFromID(event.tfinger.windowID)) {
            int width = 0, height = 0;
            SDL_GetWindowSizeInPixels(window, &width, &height);
            x *= width;
            y *= height;
        }
        return TranslatedEvent{event.tfinger.windowID,
                               Touch{phase, static_cast<std::int64_t>(event.tfinger.fingerId), x, y}};
    }
    default:
        return std::nullopt;
    }
}

}  // namespace horavelle_platform::window
