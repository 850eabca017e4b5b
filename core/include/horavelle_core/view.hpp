#pragma once
// The clock view: owns the face shown in the window and decides, each time the
// window asks to be redrawn, whether to draw and with which time of day.
//
//     auto view = ClockView::create(description, window, settings, 1000);
//     // on every redraw request:
//     if (auto done = view->poll_and_tick(); !done) end_the_loop();
//
// A face that only needs the regular updates is drawn once per interval, 5 ms
// after each multiple of the interval on the wall clock (counted from the Unix
// epoch), so a 1000 ms interval draws just after each second turns. A face in
// an animation asks for earlier frames through its wake-up instant; a format
// that redraws continuously is drawn on every request.
//
// Without a usable GPU the view shows a fixed message instead of the clock.
// Event-loop thread only.

#include "horavelle_core/renderer/face.hpp"
#include "horavelle_core/renderer/message.hpp"
#include "horavelle_core/settings.hpp"
#include "horavelle_core/view/clocks.hpp"
#include "horavelle_core/view/face_description.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace horavelle_core::view {

// A face whose preparation runs on a worker thread; polled once per redraw.
class PendingFace {
public:
    virtual ~PendingFace() = default;

    struct NotReady {};
    // Not ready yet (a loading frame has been drawn), the finished face, or
    // the preparation's error text.
    using Poll = std::variant<NotReady, std::unique_ptr<renderer::ClockFace>, std::string>;
    virtual Poll poll() = 0;

    // When the loading indicator showed its last frame; none before the first.
    virtual std::optional<Instant> last_loading_frame() const = 0;
};

// Builds a face that is not made in code (an SVG face through `build_face`).
using FaceBuilder = std::function<std::expected<std::unique_ptr<PendingFace>, renderer::FaceError>(
    const FaceDescription&, renderer::SharedClockWindow, const settings::SettingsMap&)>;

// Makes the face that shows a message instead of the clock.
using MessageFaceMaker = std::function<std::expected<std::unique_ptr<renderer::ClockFace>, renderer::FaceError>(
    renderer::SharedClockWindow, renderer::message::MessageText)>;

struct ViewOptions {
    Clocks clocks = Clocks::system();
    // Empty: `build_face` on the system's GPU.
    FaceBuilder build_face = {};
    // Empty: the software `MessageRenderer` on the window's surface.
    MessageFaceMaker make_message_face = {};
};

// The message shown when the computer has no usable graphics adapter.
renderer::message::MessageText no_gpu_message();

// The next redraw deadline after a draw at `now`: 5 ms after the next multiple
// of the interval on the wall clock, counted from the Unix epoch (a wall clock
// before the epoch counts as the epoch; an interval of 0 as 1 ms).
Instant next_redraw_deadline(Instant now, WallTime wall, std::uint64_t interval_ms);

class ClockView {
public:
    // Builds the face (a native face through its factory, any other through
    // the face builder), blocking until it is built or its preparation has
    // started. No GPU: logs it and shows the message face. Any other failure,
    // and a message face that cannot be made, is returned.
    static std::expected<ClockView, renderer::FaceError> create(const FaceDescription& description,
                                                                renderer::SharedClockWindow window,
                                                                const settings::SettingsMap& settings,
                                                                std::uint64_t interval_ms, ViewOptions options = {});

    ClockView(ClockView&&) noexcept = default;
    ClockView& operator=(ClockView&&) noexcept = default;
    ~ClockView() = default;

    // For every redraw request: polls a pending preparation (a loading frame,
    // the hand-over or its failure, whose text is logged and returned) and
    // otherwise ticks.
    std::expected<void, std::string> poll_and_tick();
    // Draws when a frame is due.
    void tick();
    // The window's new size, for the face now or for the face to come.
    void resize(std::uint32_t width, std::uint32_t height);

    // What the application plans its wake-ups with.
    bool has_pending() const { return pending_ != nullptr; }
    const PendingFace* pending() const { return pending_.get(); }
    const renderer::ClockFace* face() const { return face_.get(); }
    Instant deadline() const { return deadline_; }
    bool continuous() const { return continuous_; }
    bool first_frame_drawn() const { return first_frame_drawn_; }

private:
    ClockView(Clocks clocks, std::uint64_t interval_ms, bool continuous);

    Clocks clocks_;
    // Declared before the face, so that releasing the view releases the face first.
    std::unique_ptr<PendingFace> pending_;
    std::unique_ptr<renderer::ClockFace> face_;
    Instant deadline_;
    Instant started_;
    std::uint64_t interval_ms_ = 1000;
    std::optional<renderer::WindowSize> pending_resize_;
    bool continuous_ = false;
    bool first_frame_drawn_ = false;
};

}  // namespace horavelle_core::view
