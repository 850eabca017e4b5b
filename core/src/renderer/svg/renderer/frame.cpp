// One frame of the clock: ending a crossfade, taking worker results, checking
// the style, then drawing the background and the elements (and the old look
// fading out over them).

#include "horavelle_platform/log.hpp"
#include "horavelle_core/renderer/svg/renderer.hpp"

#include <algorithm>

namespace horavelle_core::renderer::svg::renderer {

namespace {

// Draws one frame in a fixed order: an expired crossfade is dropped, worker results are taken, the
// style is checked, and only then is the surface texture acquired and painted. The current look
// and, during a crossfade, the old look go through the same pass function, the first into the
// window and the second into `old_frame`, which is then blended over it. `crossfade_` carries the
// state of the fade and also makes the next frame come soon.
constexpr horavelle_platform::log::Target logger{"horavelle_core::renderer::svg::renderer"};
using namespace std::chrono_literals;

}  // namespace

// Elements are drawn in list order, so later ones cover earlier ones. Each entry is dereferenced
// without a check: empty places must be gone before a list gets here.
void record_clock_pass(wgpu::CommandEncoder& encoder, const wgpu::TextureView& target,
                       const gpu::GpuPipelines& pipelines, const wgpu::Color& clear_color,
                       const gpu::TextureBinding& background, RendererList& renderers, const TimeOfDay& time) {
    auto pass = encoder.begin_render_pass(
        {"SvgClock Render Pass", {{target, wgpu::LoadOp::Clear, clear_color, wgpu::StoreOp::Store}}});
    pass.set_vertex_buffer(0, pipelines.vertex_buffer);
    pass.set_index_buffer(pipelines.index_buffer, wgpu::IndexFormat::Uint16);
    pass.set_pipeline(pipelines.static_pipeline);
    pass.set_bind_group(0, background.bind_group);
    pass.draw_indexed(6, 1, 0, 0, 0);
    for (auto& renderer : renderers) {
        // A renderer may have bound a vertex buffer of its own.
        pass.set_vertex_buffer(0, pipelines.vertex_buffer);
        pass.set_pipeline(renderer->uses_dynamic_pipeline() ? pipelines.dynamic_pipeline
                                                            : pipelines.static_pipeline);
        renderer->render(pass, time);
    }
    pass.end();
}

void SvgClockRenderer::render(const TimeOfDay& time) {
    // Ending the fade first lets the style check below run in this same frame.
    if (crossfade_ && std::chrono::duration<double>(now() - crossfade_->started) >=
                          std::chrono::duration<double>(crossfade_->duration)) {
        crossfade_.reset();
    }
    take_restyle();
    // `StyleTracker::update` compares with the values it last kept, so a change that falls during
    // a job or a fade is still seen by the first call afterwards.
    if (!restyle_job_ && !crossfade_) check_style(time);
    if (needs_full_background_) request_full_background();
    take_background();

    // Set before the texture is asked for, so that a skipped frame also delays the next wake-up by
    // 16 ms.
    last_frame_ = now();
    auto frame = surface_.current_texture();
    if (!frame) {
        (void)surface_.configure(device_, config_);
        return;
    }

    for (auto& renderer : renderers_) renderer->update(queue_, time);
    if (crossfade_) {
        for (auto& renderer : crossfade_->old_renderers) renderer->update(queue_, time);
    }

    const wgpu::TextureView view = frame->texture.create_view();
    auto encoder = device_.create_command_encoder("SvgClock Render Encoder");
    record_clock_pass(encoder, view, *pipelines_, clear_color_, background_, renderers_, time);

    if (crossfade_ && crossfade_pipeline_) {
        // The old elements keep moving while they fade. This pass must be recorded before the
        // blend pass that reads its picture.
        record_clock_pass(encoder, crossfade_->old_frame, *pipelines_, clear_color_, crossfade_->old_background,
                          crossfade_->old_renderers, time);
        const float opacity = crossfade_opacity(now() - crossfade_->started, crossfade_->duration);
        const float values[4] = {opacity, opacity, opacity, opacity};
        (void)queue_.write_buffer(crossfade_->opacity_buffer, 0,
                                  std::span(reinterpret_cast<const std::uint8_t*>(values), sizeof values));
        // Load keeps the new look drawn by the first pass; Clear would wipe it.
        auto pass = encoder.begin_render_pass(
            {"Crossfade Render Pass", {{view, wgpu::LoadOp::Load, {}, wgpu::StoreOp::Store}}});
        pass.set_pipeline(crossfade_pipeline_->pipeline);
        pass.set_bind_group(0, crossfade_->bind_group);
        pass.draw(3, 1, 0, 0);
        pass.end();
    }

    queue_.submit(encoder.finish());
    frame->present();
}

std::optional<Instant> SvgClockRenderer::next_wake_up() const {
    // A renderer whose job has ended gets its frame as an animation does, 16 ms
    // after the last one (at once when that is past), not at the next regular
    // frame; the job's end has woken the event loop.
    const auto soon = [](const RendererList& renderers) {
        return std::any_of(renderers.begin(), renderers.end(),
                           [](const auto& r) { return r->needs_frequent_updates() || r->result_waiting(); });
    };
    const bool frequent = crossfade_.has_value() || soon(renderers_);
    if (!frequent) return std::nullopt;
    return last_frame_ + 16ms;
}

// Opacity of the old look: 75 ms into a 300 ms fade gives 1 - 0.075 / 0.3 = 0.75. The clamp holds
// it at 0 once the duration is exceeded.
float crossfade_opacity(std::chrono::nanoseconds elapsed, metadata::parser::FadeDuration duration) {
    // Without this, a zero duration would divide by zero.
    if (duration.count() == 0) return 0.0f;
    const auto seconds = [](auto d) {
        const auto whole = std::chrono::floor<std::chrono::seconds>(d);
        const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(d - whole);
        return static_cast<float>(whole.count()) + static_cast<float>(nanos.count()) / 1e9f;
    };
    const float e = seconds(elapsed);
    const float d = seconds(std::chrono::duration<double, std::milli>(duration));
    return std::clamp(1.0f - e / d, 0.0f, 1.0f);
}

}  // namespace horavelle_core::renderer::svg::renderer
