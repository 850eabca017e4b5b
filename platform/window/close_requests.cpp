#include "close_requests.hpp"

#include "horavelle_platform/window_close.hpp"

#include <SDL.h>

#include <mutex>

namespace horavelle_platform::window {

namespace {

// Guards `open_queues`; held only around a push or a change of the count, so a
// requesting thread never waits for the loop's work.
std::mutex queue_mutex;
// Event loops whose SDL queue takes requests (one in a program; tests may overlap two).
int open_queues = 0;

}  // namespace

namespace detail {

void open_close_requests() {
    const std::lock_guard lock(queue_mutex);
    ++open_queues;
}

void close_close_requests() {
    const std::lock_guard lock(queue_mutex);
    --open_queues;
}

}  // namespace detail

void leave_termination_signals_to_process() { SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); }

bool request_close_from_any_thread() {
    const std::lock_guard lock(queue_mutex);
    if (open_queues <= 0) return false;
    // The quit event is what SDL's own signal handlers send; the loop turns it
    // into a close request of every window. Pushing it wakes a waiting loop.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    return SDL_PushEvent(&quit) == 1;
}

}  // namespace horavelle_platform::window
