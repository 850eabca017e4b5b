/*
 * Takes a clock face from creation through preparation to its redraws. A native factory delivers a
 * face at once, while a face builder delivers a pending one that poll_and_tick asks until it is
 * ready and then draws. After that, tick decides at each call whether a frame is due, using the
 * monotonic clock for the schedule, the wall clock to align it and the local time for display. If
 * creation fails for want of a GPU, the view shows a message in place of the clock.
 */
#include "horavelle_platform/log.hpp"
#include "horavelle_core/timing.hpp"
#include "horavelle_core/view.hpp"
#include "horavelle_core/view/build_face.hpp"

#include <array>
#include <string_view>

namespace horavelle_core::view {

namespace {

constexpr horavelle_platform::log::Target logger{"horavelle_core::view"};

constexpr std::array<std::string_view, 2> no_gpu_lines{
    "No graphics card is available through Vulkan, Metal or Direct3D 12.",
    "This is usual in a virtual machine.",
};

std::expected<std::unique_ptr<renderer::ClockFace>, renderer::FaceError> make_software_message(
    renderer::SharedClockWindow window, renderer::message::MessageText text) {
    auto face = renderer::message::MessageRenderer::create(std::move(window), text);
    if (!face) return std::unexpected(std::move(face.error()));
    return std::unique_ptr<renderer::ClockFace>(std::move(*face));
}

}  // namespace

renderer::message::MessageText no_gpu_message() {
    return {"The screensaver cannot run on this computer", no_gpu_lines};
}

ClockView::ClockView(Clocks clocks, std::uint64_t interval_ms, bool continuous)
    : clocks_(std::move(clocks)), interval_ms_(interval_ms), continuous_(continuous) {
    // The deadline starts out already reached, and both values share one reading of the clock.
    deadline_ = started_ = clocks_.monotonic();
}

std::expected<ClockView, renderer::FaceError> ClockView::create(const FaceDescription& description,
                                                                renderer::SharedClockWindow window,
                                                                const settings::SettingsMap& settings,
                                                                std::uint64_t interval_ms, ViewOptions options) {
    ClockView view(options.clocks, interval_ms, redraws_continuously(description.format));

    std::optional<renderer::FaceError> error;
    // A native source whose factory is null does not stop here but goes on to the builder below.
    if (const auto* native = std::get_if<NativeFactory>(&description.source); native && native->factory) {
        auto face = native->factory->create(window, settings);
        if (face) {
            view.face_ = std::move(*face);
        } else {
            error = std::move(face.error());
        }
    } else {
        const FaceBuilder build = options.build_face ? options.build_face : svg_face_builder();
        // The window is passed as a copy here and to the native factory, because the message face
        // may still need it after a failure.
        auto pending = build(description, window, settings);
        if (pending) {
            view.pending_ = std::move(*pending);
        } else {
            error = std::move(pending.error());
        }
    }
    if (!error) return view;
    // Only a missing GPU is answered with a message; other errors go back to the caller.
    if (error->kind != renderer::FaceErrorKind::NoGpu) return std::unexpected(std::move(*error));

    logger.error("No GPU, showing a message instead of the clock: {}", error->message);
    const MessageFaceMaker make_message =
        options.make_message_face ? options.make_message_face : MessageFaceMaker(make_software_message);
    auto message = make_message(window, no_gpu_message());
    if (!message) return std::unexpected(std::move(message.error()));
    // A fresh view replaces the failed one. It is not continuous whatever the format was, so the
    // still message is redrawn only when the interval or its own wake-up asks for it.
    ClockView message_view(std::move(options.clocks), interval_ms, false);
    message_view.face_ = std::move(*message);
    return message_view;
}

std::expected<void, std::string> ClockView::poll_and_tick() {
    // Without a pending face this is a plain tick, which is the normal case once preparation is
    // over.
    if (!pending_) {
        tick();
        return {};
    }
    auto answer = pending_->poll();
    if (std::holds_alternative<PendingFace::NotReady>(answer)) return {};
    // Cleared for success and failure alike, so a finished preparation is never polled again.
    // After a failure there is no face either, and later calls draw nothing and report no error.
    pending_.reset();
    if (auto* failure = std::get_if<std::string>(&answer)) {
        logger.error("Renderer preparation failed: {}", *failure);
        return std::unexpected(std::move(*failure));
    }
    face_ = std::move(std::get<std::unique_ptr<renderer::ClockFace>>(answer));
    // Applies the size that arrived during preparation before the first draw, so that the first
    // frame already fits the window.
    if (pending_resize_) {
        face_->resize(pending_resize_->width, pending_resize_->height);
        pending_resize_.reset();
    }
    tick();
    return {};
}

void ClockView::tick() {
    if (!face_) return;
    const Instant now = clocks_.monotonic();
    const bool deadline_due = now >= deadline_;
    const std::optional<Instant> wake_up = face_->next_wake_up();
    const bool wake_up_due = wake_up && now >= *wake_up;
    // Skips the draw unless one of four reasons holds: the face is continuous, the deadline has
    // come, nothing has been drawn yet, or the face's own wake-up is due.
    if (!continuous_ && !deadline_due && first_frame_drawn_ && !wake_up_due) return;

    // A draw for the face's own wake-up alone leaves the regular schedule alone.
    const bool wake_up_only = !continuous_ && !deadline_due && first_frame_drawn_;
    // The next deadline follows the wall clock rather than the last draw. With an interval of 1000
    // ms and a wall time 250 ms past a full second, it lies 755 ms ahead: 750 to the boundary plus
    // a margin of 5.
    if (!wake_up_only) deadline_ = next_redraw_deadline(now, clocks_.wall(), interval_ms_);

    const TimeOfDay time = clocks_.local_time();
    logger.debug("Time: {:02}:{:02}:{:02}", time.hour, time.minute, time.second);
    face_->render(time);

    if (!first_frame_drawn_) {
        first_frame_drawn_ = true;
        logger.info("First frame rendered {} after start", timing::format_duration(now - started_));
    }
}

void ClockView::resize(std::uint32_t width, std::uint32_t height) {
    if (face_) {
        face_->resize(width, height);
    } else {
        // A later resize overwrites this one, so only the latest size is applied once the face is
        // ready.
        pending_resize_ = renderer::WindowSize{width, height};
    }
}

}  // namespace horavelle_core::view
