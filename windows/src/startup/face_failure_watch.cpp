/*
 * Compares the loop's exiting state before and after a forwarded callback, so that an exit is put
 * down to the callback that asked for it.
 */
#include "startup/face_failure_watch.hpp"

#include <variant>

namespace horavelle_windows::startup {

namespace hw = horavelle_platform::window;

void FaceFailureWatch::resumed(hw::ActiveEventLoop& loop) {
    const bool was_exiting = loop.exiting();
    clock_.resumed(loop);
    if (!was_exiting && loop.exiting()) face_failed_ = true;
}

void FaceFailureWatch::window_event(hw::ActiveEventLoop& loop, hw::WindowId id, const hw::WindowEvent& event) {
    const bool was_exiting = loop.exiting();
    clock_.window_event(loop, id, event);
    // Other events are forwarded too, but an exit during them leaves the flag alone.
    if (std::holds_alternative<hw::RedrawRequested>(event) && !was_exiting && loop.exiting()) face_failed_ = true;
}

void FaceFailureWatch::about_to_wait(hw::ActiveEventLoop& loop) { clock_.about_to_wait(loop); }

}  // namespace horavelle_windows::startup
