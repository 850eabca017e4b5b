#pragma once
// SDL's input events as window events.

#include "horavelle_platform/window.hpp"
#include "loop_shared.hpp"

#include <SDL.h>

#include <cstdint>
#include <optional>

namespace horavelle_platform::window {

struct TranslatedEvent {
    std::uint32_t sdl_window_id;
    WindowEvent event;
};

// Keyboard, mouse and touch events; none for every other kind (window events,
// quit and X events are the loop's own business).
std::optional<TranslatedEvent> translate_event(const SDL_Event& event, KeyOrigin& keys);

}  // namespace horavelle_platform::window
