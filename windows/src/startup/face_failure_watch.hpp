#pragma once
// Tells whether the event loop ended because the face could not be built or
// prepared, rather than because the window closed or the user came back.

#include "horavelle_platform/window.hpp"

namespace horavelle_windows::startup {

// Passes every callback on to the clock's handler. The clock ends the loop
// from `resumed` only when its face cannot be built (or its first frame
// fails), and from a redraw only when the face's preparation fails; closing
// and input end it from other events. So an exit asked for in either of those
// two places is the face's failure.
class FaceFailureWatch final : public horavelle_platform::window::ApplicationHandler {
public:
    explicit FaceFailureWatch(horavelle_platform::window::ApplicationHandler& clock) : clock_(clock) {}

    void resumed(horavelle_platform::window::ActiveEventLoop& loop) override;
    void window_event(horavelle_platform::window::ActiveEventLoop& loop, horavelle_platform::window::WindowId id,
                      const horavelle_platform::window::WindowEvent& event) override;
    void about_to_wait(horavelle_platform::window::ActiveEventLoop& loop) override;

    bool face_failed() const { return face_failed_; }

private:
    horavelle_platform::window::ApplicationHandler& clock_;
    bool face_failed_ = false;
};

}  // namespace horavelle_windows::startup
