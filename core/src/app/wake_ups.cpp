/*
 * Plans when the event loop wakes next, or asks for a redraw at once if a frame is due. A hidden
 * window is looked at first; then a pending face, the face's own wake-up or the regular deadline
 * decides, in that order. Nothing is drawn here, since drawing happens when the redraw request
 * reaches window_event.
 */
#include "horavelle_core/app.hpp"

namespace horavelle_core::app {

namespace {

using namespace std::chrono_literals;

// How long a window may stay hidden before it is shown anyway, and how often
// that is checked meanwhile.
constexpr auto show_at_the_latest = 3s;
constexpr auto hidden_check = 100ms;
// The loading indicator's frame period.
constexpr auto loading_frame = 16ms;

}  // namespace

void App::about_to_wait(hw::ActiveEventLoop& loop) {
    const auto wake_at = [&](timing::Instant instant) { loop.set_control_flow(hw::ControlFlow::wait_until(instant)); };

    if (window_ && !shown_) {
        const timing::Instant now = clock_();
        if (now - started_ > show_at_the_latest) {
            show_once();
        } else {
            wake_at(now + hidden_check);
        }
    }
    if (!view_) return;

    if (const view::PendingFace* pending = view_->pending()) {
        const auto last = pending->last_loading_frame();
        // Before the first loading frame there is no instant to count from, so the loop wakes
        // immediately.
        wake_at(last ? *last + loading_frame : clock_());
        request_redraw();
        return;
    }

    const timing::Instant now = clock_();
    if (const renderer::ClockFace* face = view_->face()) {
        if (const auto wake_up = face->next_wake_up()) {
            if (now < *wake_up) {
                wake_at(*wake_up);
            } else {
                request_redraw();
            }
            // A face with its own wake-up does not wait for the regular deadline.
            return;
        }
    }

    const timing::Instant deadline = view_->deadline();
    if (deadline > now) {
        wake_at(clock_() + (deadline - now));
    } else {
        request_redraw();
    }
}

}  // namespace horavelle_core::app
