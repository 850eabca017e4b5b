// Drawing one loading frame onto the window's surface.

#include "horavelle_core/renderer/svg/loading.hpp"

#include "horavelle_platform/log.hpp"
#include "horavelle_core/svg/raster.hpp"

namespace horavelle_core::renderer::svg::loading {

namespace {
// Draws the loading picture onto the window's surface, at most once per frame interval. The time
// since construction gives the angle, the filled template is rendered to pixels on the CPU, and
// the result is uploaded as a new texture and drawn on a quad over a cleared background. When the
// surface, the buffer write or the texture fails, the frame is dropped without being counted, so
// the next call tries again at once.
constexpr horavelle_platform::log::Target logger{"horavelle_core::renderer::svg::loading"};
constexpr auto frame_interval = std::chrono::nanoseconds(16'000'000);
constexpr wgpu::Color background{0.008, 0.008, 0.01, 1.0};
}  // namespace

// `started_` is read from the member `clock_`, since the parameter has been moved from by then;
// `clock_` must therefore be declared before `started_` in the class.
LoadingIndicator::LoadingIndicator(std::uint32_t window_width, std::uint32_t window_height, wgpu::Device device,
                                   wgpu::Queue queue, wgpu::Surface surface,
                                   std::shared_ptr<const gpu::GpuPipelines> pipelines, timing::MonotonicClock clock)
    : window_width_(window_width),
      window_height_(window_height),
      device_(std::move(device)),
      queue_(std::move(queue)),
      surface_(std::move(surface)),
      pipelines_(std::move(pipelines)),
      clock_(std::move(clock)),
      started_(clock_()) {}

void LoadingIndicator::draw_frame() {
    const Clock::time_point now = clock_();
    // `last_frame_` is empty until a frame has counted, so the first call is not held back.
    if (last_frame_ && now - *last_frame_ < frame_interval) return;
    if (window_width_ == 0 || window_height_ == 0) {
        // No picture of no pixels exists: the frame shows nothing, but counts,
        // so that the polls keep their 16 ms pace instead of spinning.
        last_frame_ = now;
        return;
    }
    auto frame = surface_.current_texture();
    if (!frame) return;

    const float angle = animation_angle(now - started_);
    const auto picture = horavelle_core::svg::raster::render_svg_to_fit(fill_template(angle), window_width_,
                                                                        window_height_);
    const auto quad = gpu::fitted_quad_bytes(picture.width(), picture.height(), window_width_, window_height_);
    // Queued writes take effect before the commands of the next submit, so the pass below already
    // reads this quad.
    if (auto written = queue_.write_buffer(pipelines_->vertex_buffer, 0, quad); !written) {
        logger.debug("Loading indicator frame skipped: {}", written.error());
        return;
    }
    auto texture = gpu::create_texture_bind_group(device_, queue_, picture, "Loading Indicator");
    if (!texture) {
        logger.debug("Loading indicator frame skipped: {}", texture.error());
        return;
    }

    const auto view = frame->texture.create_view();
    auto encoder = device_.create_command_encoder("Loading Encoder");
    {
        // The pass lives in a block of its own because it has to end before the encoder can be
        // finished.
        auto pass = encoder.begin_render_pass(
            {"Loading Render Pass", {{view, wgpu::LoadOp::Clear, background, wgpu::StoreOp::Store}}});
        pass.set_vertex_buffer(0, pipelines_->vertex_buffer);
        pass.set_index_buffer(pipelines_->index_buffer, wgpu::IndexFormat::Uint16);
        pass.set_pipeline(pipelines_->static_pipeline);
        pass.set_bind_group(0, texture->bind_group);
        pass.draw_indexed(6, 1, 0, 0, 0);
    }
    queue_.submit(encoder.finish());
    frame->present();
    logger.debug("Loading indicator frame presented");
    // The clock is read again, so the interval runs from the end of this frame and not from its
    // start.
    last_frame_ = clock_();
}

}  // namespace horavelle_core::renderer::svg::loading
