// Polling the preparation worker and turning its answer into the renderer.

#include "horavelle_platform/log.hpp"
#include "horavelle_core/renderer/svg/renderer.hpp"

namespace horavelle_core::renderer::svg::renderer {

// Polls the preparation worker once and, when the face has come, builds the clock renderer from
// it. While the answer is pending, the loading picture draws a frame and the caller has to poll
// again. A finished, failed or lost preparation resets the receiver, so a later poll answers
// `NotReady` at once. After success the quad is written for the fitted size and the background is
// uploaded, which can still fail. The constructor then moves the texts, elements and waker out of
// the preparation, so one preparation gives at most one renderer.
PreparationPoll SvgClockRenderer::finish_preparation(SvgRendererPreparation& preparation) {
    if (!preparation.receiver) return NotReady{};

    auto received = preparation.receiver->try_receive();
    if (std::holds_alternative<Pending>(received)) {
        preparation.loading.draw_frame();
        return NotReady{};
    }
    if (std::holds_alternative<Disconnected>(received)) {
        preparation.receiver.reset();
        return PreparationError{"Renderer preparation panicked"};
    }
    auto& message = std::get<WorkerMessage>(received);
    if (auto* failed = std::get_if<PreparationFailed>(&message)) {
        preparation.receiver.reset();
        return PreparationError{std::move(failed->message)};
    }
    auto* prepared = std::get_if<PreparedFace>(&message);
    if (prepared == nullptr) return NotReady{};  // not a preparation worker's message

    // `prepared` points into the local `received`, so it outlives the receiver.
    preparation.receiver.reset();
    preparation.startup_timer.lap("preview preparation");
    preparation.startup_timer.total();

    // Objects the worker made are realised here, between frames.
    preparation.queue.flush();
    write_fitted_quad(preparation.queue, *preparation.pipelines, prepared->fitted_size, preparation.window_size);
    auto background =
        gpu::create_texture_bind_group(preparation.device, preparation.queue, prepared->background, "Background");
    if (!background) return PreparationError{std::move(background.error())};
    return std::unique_ptr<SvgClockRenderer>(
        new SvgClockRenderer(preparation, std::move(*prepared), std::move(*background)));
}

// The worker's picture is only the one-third preview, so `needs_full_background_` starts true and
// the first frame requests the full size.
SvgClockRenderer::SvgClockRenderer(SvgRendererPreparation& preparation, PreparedFace prepared,
                                   gpu::TextureBinding background)
    : face_svg_(std::move(preparation.face_svg)),
      renderers_(std::move(prepared.renderers)),
      background_svg_(std::move(preparation.background_svg)),
      elements_(std::move(preparation.elements)),
      style_(preparation.style),
      config_(preparation.config),
      background_(std::move(background)),
      device_(preparation.device),
      queue_(preparation.queue),
      surface_(preparation.surface),
      pipelines_(preparation.pipelines),
      clear_color_(preparation.clear_color),
      fitted_size_(prepared.fitted_size),
      drawing_size_(prepared.drawing_size),
      size_factor_(preparation.size_factor),
      needs_full_background_(true),
      services_(preparation.services),
      waker_(std::move(preparation.waker)) {
    preparation.face_svg.clear();
    preparation.background_svg.clear();
    preparation.elements.clear();
    // `next_wake_up` adds 16 ms to `last_frame_`, which therefore needs a value before the first
    // frame.
    job_started_ = now();
    last_frame_ = job_started_;
}

}  // namespace horavelle_core::renderer::svg::renderer
