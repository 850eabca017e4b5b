#pragma once
// The animated logo shown while a face is prepared: two rings turning in
// opposite directions around a still arc, on a near-black background, one frame
// at most every 16 ms. Event-loop thread only.

#include "horavelle_core/renderer/gpu.hpp"
#include "horavelle_core/timing.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace horavelle_core::renderer::svg::loading {

namespace wgpu = horavelle_platform::gpu;

// The logo: a 1300 x 1300 drawing whose rings turn about its centre through the
// placeholders "{MIDDLE}" and "{OUTER}" (angles in degrees).
extern const std::string_view LOADING_SVG_TEMPLATE;

// The timing curve of one turn: the cubic Bezier with the control points
// (0.55, 0) and (0.45, 1), solved for x = p by bisection in 32-bit floats.
float ease(float p);

// The rings' angle in degrees after `elapsed` since the indicator was made:
// 0 for the first 0.3 s, then one eased turn every 2.2 s.
float animation_angle(std::chrono::nanoseconds elapsed);

// The template with every "{MIDDLE}" replaced by the angle and every "{OUTER}"
// by its negation, each with one decimal ("12.5", "-12.5", "-0.0").
std::string fill_template(float angle);

class LoadingIndicator {
public:
    using Clock = std::chrono::steady_clock;

    // `window_width` x `window_height` is the window's inner size now; it is
    // never updated (a resize is applied when the face is handed over). The
    // animation counts from `clock()` now; tests pass their own clock.
    LoadingIndicator(std::uint32_t window_width, std::uint32_t window_height, wgpu::Device device,
                     wgpu::Queue queue, wgpu::Surface surface, std::shared_ptr<const gpu::GpuPipelines> pipelines,
                     timing::MonotonicClock clock = Clock::now);

    // Draws and presents one frame when at least 16 ms have passed since the
    // last one was presented and the surface gives a frame; otherwise does
    // nothing. It writes its own quad into the pipelines' shared vertex buffer.
    void draw_frame();

    // When the last frame was presented (read after presenting, so that the
    // 16 ms between frames leave the event-loop thread idle even when drawing
    // a frame takes longer); none before the first.
    std::optional<Clock::time_point> last_frame() const { return last_frame_; }
    Clock::time_point started() const { return started_; }

private:
    std::optional<Clock::time_point> last_frame_;
    std::uint32_t window_width_;
    std::uint32_t window_height_;
    wgpu::Device device_;
    wgpu::Queue queue_;
    wgpu::Surface surface_;
    std::shared_ptr<const gpu::GpuPipelines> pipelines_;
    timing::MonotonicClock clock_;
    Clock::time_point started_;
};

}  // namespace horavelle_core::renderer::svg::loading
