#pragma once
// The GPU renderer of an SVG face.
//
//     auto preparation = SvgClockRenderer::create(face_svg, window, settings);   // or a FaceError
//     // every redraw while it is pending (draws a loading frame meanwhile):
//     auto poll = SvgClockRenderer::finish_preparation(*preparation);
//     if (auto* ready = std::get_if<std::unique_ptr<SvgClockRenderer>>(&poll)) face = std::move(*ready);
//     // then, as a ClockFace:
//     face->render(now); face->resize(w, h); face->next_wake_up();
//
// The construction parses the face's metadata, makes its first look, sets up
// the GPU, draws the first loading frame and starts the preparation worker,
// which rasterises a quick background at a third of the clock's box and makes
// the element renderers. Once handed over, every frame may start a restyle
// worker (a rule or the size gave a new look) and a background worker (the
// background at the box's full size); their results are taken by later frames.
// A new look with a fade that keeps the fitted size fades the old one out.
// A resize sets up the surface, the pipelines and the quad for the new size at
// once and has a restyle worker make the current look again for it; until that
// look is taken, the current one is drawn stretched over the new quad.
//
// Threads: everything here runs on the event-loop thread except the worker
// bodies, each on a detached thread of its own that sends exactly one message
// over its own one-shot channel. Dropping a receiver abandons its job. Nothing
// that rasterises runs on the event-loop thread: a face may take seconds to
// draw, and the loop must answer input and signals meanwhile. The element
// renderers' own jobs (a digit's new values) are started the same way
// (`RendererServices::spawn`); each asks the window for a frame when it ends,
// as long as the renderer lives.

#include "horavelle_core/metadata/model.hpp"
#include "horavelle_core/renderer/face.hpp"
#include "horavelle_core/renderer/gpu.hpp"
#include "horavelle_core/renderer/svg/element.hpp"
#include "horavelle_core/renderer/svg/loading.hpp"
#include "horavelle_core/renderer/svg/jobs.hpp"
#include "horavelle_core/renderer/svg/jobs/channel.hpp"
#include "horavelle_core/renderer/svg/renderer/style.hpp"
#include "horavelle_core/settings.hpp"
#include "horavelle_core/svg/raster.hpp"
#include "horavelle_core/time_of_day.hpp"
#include "horavelle_core/timing.hpp"

#include <horavelle_platform/gpu.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace horavelle_core::renderer::svg::renderer {

namespace wgpu = horavelle_platform::gpu;
using horavelle_core::svg::raster::PixelSize;
using horavelle_core::svg::raster::Pixmap;
using horavelle_core::svg::raster::SizeF;
using RendererList = std::vector<std::unique_ptr<element::ElementRenderer>>;
using SharedPipelines = std::shared_ptr<const gpu::GpuPipelines>;
using jobs::Disconnected;
using jobs::Job;
using jobs::oneshot_channel;
using jobs::Pending;
using jobs::Received;
using jobs::Receiver;
using jobs::Sender;
using jobs::spawn_detached;

// ------------------------------------------------------------------- sizes

// The rectangle, centred in the window, into which the face is fitted: each
// window side times the size factor (32-bit float), rounded half away from
// zero, saturated into 32 bits and at least 1.
PixelSize clock_box(PixelSize window, float size_factor);
// A third of the box in each direction, whole-number division, at least 1.
PixelSize preview_size(PixelSize box);
// Writes the quad of the fitted rectangle centred in the window into the
// pipelines' shared vertex buffer (a window side of 0 counts as 1).
void write_fitted_quad(wgpu::Queue& queue, const gpu::GpuPipelines& pipelines, PixelSize fitted, PixelSize window);

// -------------------------------------------------------------- messages

// What a preparation worker made.
struct PreparedFace {
    Pixmap background;       // the background fitted into a third of the clock box
    RendererList renderers;  // one per visible element in order, then the badge
    PixelSize fitted_size;   // the face drawing fitted into the clock box
    SizeF drawing_size;      // the face drawing's own size, from which a resize fits it anew
};
// A background at the clock box's full size (the background worker).
struct BackgroundPicture {
    Pixmap pixmap;
};
// Why a preparation failed.
struct PreparationFailed {
    std::string message;
};
using WorkerMessage = std::variant<PreparedFace, BackgroundPicture, PreparationFailed>;

// Why a restyle worker makes a look: a rule or the size formula changed it, or
// the window changed size and the current look is made again for the new one.
enum class RestylePass { StyleChange, Resize };

// A new look made by a restyle worker.
struct RestyledFace {
    std::string face_svg;
    std::string background_svg;
    // background_svg at the full clock box; for a resize at a third of it, the
    // full size following from the background worker.
    Pixmap background;
    // One per element, then the badge. For a resize, a place whose renderer
    // could not be made for the new size is empty.
    RendererList renderers;
    std::vector<metadata::parser::ClockElement> elements;  // what the renderers were made from
    std::optional<metadata::parser::FadeDuration> fade;
    PixelSize fitted_size;
    SizeF drawing_size;
    float size_factor = default_size_factor;
    // For a resize only: the face text's parse error (every place is then
    // empty), and the error of each other empty place.
    std::optional<std::string> face_unparsed;
    std::vector<std::string> unprepared;
};
// For a resize the error is the background text's parse error alone.
using RestyleResult = std::expected<RestyledFace, std::string>;

// The old look while it fades out over the new one.
struct CrossfadeState {
    RendererList old_renderers;
    gpu::TextureBinding old_background;
    wgpu::TextureView old_frame;  // "Crossfade Old Frame": the window's size, the surface's format
    wgpu::Buffer opacity_buffer;  // "Crossfade Opacity": four equal floats
    wgpu::BindGroup bind_group;   // "Crossfade Bind Group"
    Instant started;
    metadata::parser::FadeDuration duration{};
};

// --------------------------------------------------------------- services

// The local time of day now, from one reading of the clock.
TimeOfDay read_local_time();

// Lets jobs ask the window for a frame when they end, for as long as the waker
// lives: a job that ends later asks nothing. Made, moved and dropped on the
// event-loop thread; the runners it gives may be used and dropped anywhere.
class LoopWaker {
public:
    // Wakes nothing.
    LoopWaker() = default;
    explicit LoopWaker(SharedClockWindow window);
    LoopWaker(LoopWaker&& other) noexcept = default;
    LoopWaker& operator=(LoopWaker&& other) noexcept;
    LoopWaker(const LoopWaker&) = delete;
    LoopWaker& operator=(const LoopWaker&) = delete;
    // Waits for a request in progress, if any, then lets no job reach the window.
    ~LoopWaker();

    // Starts each job with `run`; once the job has returned and released what it
    // held, asks the window for a frame.
    jobs::RunJob waking(jobs::RunJob run) const;

private:
    struct Link;
    void disconnect();

    std::shared_ptr<Link> link_;
    // Kept here, not in the link, so that the window is released on this thread.
    SharedClockWindow window_;
};

// What the renderer reads from outside; tests replace them.
struct RendererServices {
    timing::MonotonicClock clock = std::chrono::steady_clock::now;
    std::function<TimeOfDay()> local_time = read_local_time;
    std::function<void(Job)> spawn = spawn_detached;
    // The GPU instance; by default a new one of the GL back end.
    std::function<std::expected<wgpu::Instance, std::string>()> make_instance = [] {
        return wgpu::Instance::create({});
    };
};

// ------------------------------------------------------------ worker bodies

// Makes the clock box, the fitted size, the one-third preview and the element
// renderers (whose jobs `run_job` starts), and sends `Prepared`, or `Failed`
// with the reason.
void prepare_renderer_worker(Sender<WorkerMessage> sender, std::string background_svg, std::string face_svg,
                             std::vector<metadata::parser::ClockElement> elements, wgpu::Device device,
                             wgpu::Queue queue, SharedPipelines pipelines, PixelSize window_size,
                             float size_factor, jobs::RunJob run_job);

// One renderer per element, each made and prepared, then the badge; or the
// first error. Nothing partial is returned. The renderers start their jobs with
// `run_job`.
std::expected<RendererList, std::string> create_element_renderers(
    const wgpu::Device& device, wgpu::Queue& queue, const gpu::GpuPipelines& pipelines, std::string_view face_svg,
    std::vector<metadata::parser::ClockElement> elements, PixelSize window_size, PixelSize box_size,
    PixelSize fitted_size, const jobs::RunJob& run_job);

// What a resize's pass makes: one place per element, then the badge's, each
// holding its renderer prepared for the new size, or empty when it could not
// be made. The clock keeps its old renderer in an empty place.
struct RemadeRenderers {
    RendererList renderers;
    std::optional<std::string> face_unparsed;  // the parser's error: every place is empty
    std::vector<std::string> unprepared;       // the error of each other empty place, in order
};

// As create_element_renderers, but a renderer that cannot be made or prepared
// leaves its place empty and the others are still made.
RemadeRenderers remake_element_renderers(const wgpu::Device& device, wgpu::Queue& queue,
                                         const gpu::GpuPipelines& pipelines, std::string_view face_svg,
                                         std::vector<metadata::parser::ClockElement> elements,
                                         PixelSize window_size, PixelSize box_size, PixelSize fitted_size,
                                         const jobs::RunJob& run_job);

// Rasterises the background into the box and sends it as `Background`.
void rerender_background_worker(Sender<WorkerMessage> sender, std::string background_svg, PixelSize box);

// Builds a whole new look for the window size and sends it; its renderers
// start their jobs with `run_job`. For a resize the background is the
// one-third preview and the renderers are remade with remake_element_renderers.
void reprepare_renderer_worker(Sender<RestyleResult> sender, ClockStyle style, wgpu::Device device,
                               wgpu::Queue queue, SharedPipelines pipelines, PixelSize window_size,
                               jobs::RunJob run_job, RestylePass pass = RestylePass::StyleChange);

// Records the clock pass (background, then every renderer) into `target`,
// cleared to `clear_color`.
void record_clock_pass(wgpu::CommandEncoder& encoder, const wgpu::TextureView& target,
                       const gpu::GpuPipelines& pipelines, const wgpu::Color& clear_color,
                       const gpu::TextureBinding& background, RendererList& renderers, const TimeOfDay& time);

// The share of the old frame still seen after `elapsed` of a crossfade: 1 - e / d
// in 32-bit float seconds, kept within 0 and 1; 0 for a zero duration.
float crossfade_opacity(std::chrono::nanoseconds elapsed, metadata::parser::FadeDuration duration);

// ------------------------------------------------------------- preparation

// What the construction gives back and the clock view keeps until the worker
// has answered. Event-loop thread only.
struct SvgRendererPreparation {
    std::optional<Receiver<WorkerMessage>> receiver;  // until the hand-over
    std::string face_svg;
    std::string background_svg;
    std::vector<metadata::parser::ClockElement> elements;  // those the worker makes renderers for
    StyleTracker style;
    wgpu::SurfaceConfiguration config;
    timing::StageTimer startup_timer;
    loading::LoadingIndicator loading;
    wgpu::Device device;
    wgpu::Queue queue;
    wgpu::Surface surface;
    SharedPipelines pipelines;
    wgpu::Color clear_color;
    PixelSize window_size;
    float size_factor = default_size_factor;
    RendererServices services;
    // Wakes the event loop when a job of the renderers ends.
    LoopWaker waker;
};

class SvgClockRenderer;

// The answers of finish_preparation.
struct NotReady {};
struct PreparationError {
    std::string message;
};
using PreparationPoll = std::variant<NotReady, std::unique_ptr<SvgClockRenderer>, PreparationError>;

// ---------------------------------------------------------------- renderer

class SvgClockRenderer final : public ClockFace {
public:
    // Builds everything that must precede the first clock frame, draws the
    // first loading frame and starts the preparation worker.
    static std::expected<SvgRendererPreparation, FaceError> create(std::string face_svg, SharedClockWindow window,
                                                                   const settings::SettingsMap& settings,
                                                                   RendererServices services = {});

    // Not ready (a loading frame drawn, at most one per 16 ms), the renderer,
    // or why the preparation failed. After the hand-over: not ready, nothing drawn.
    static PreparationPoll finish_preparation(SvgRendererPreparation& preparation);

    void render(const TimeOfDay& time) override;
    void resize(std::uint32_t width, std::uint32_t height) override;
    std::optional<Instant> next_wake_up() const override;

    // What tests and diagnostics look at.
    PixelSize fitted_size() const { return fitted_size_; }
    float size_factor() const { return size_factor_; }
    const wgpu::SurfaceConfiguration& config() const { return config_; }
    const std::string& face_svg() const { return face_svg_; }
    const std::string& background_svg() const { return background_svg_; }
    std::size_t renderer_count() const { return renderers_.size(); }
    // The renderer drawn in this place (the badge is the last).
    const element::ElementRenderer* renderer_at(std::size_t index) const { return renderers_.at(index).get(); }
    // A restyle worker runs, for a change of style or a resize.
    bool restyle_pending() const { return restyle_job_.has_value(); }
    // The running restyle worker makes the look for a new window size.
    bool resize_pending() const { return restyle_job_.has_value() && restyle_pass_ == RestylePass::Resize; }
    bool background_pending() const { return background_job_.has_value(); }
    bool needs_full_background() const { return needs_full_background_; }
    bool crossfading() const { return crossfade_.has_value(); }
    const gpu::TextureBinding& background() const { return background_; }
    const SharedPipelines& pipelines() const { return pipelines_; }
    const StyleTracker& style() const { return style_; }
    // When the last frame was begun.
    Instant last_frame() const { return last_frame_; }

private:
    SvgClockRenderer(SvgRendererPreparation& preparation, PreparedFace prepared, gpu::TextureBinding background);

    void take_restyle();
    void check_style(const TimeOfDay& time);
    void start_restyle(ClockStyle style, RestylePass pass);
    void request_full_background();
    void take_background();
    void apply_new_look(RestyledFace face);
    void apply_resized_look(RestyledFace face);
    void put_look_in_place(RestyledFace& face);
    bool start_crossfade(RendererList old_renderers, gpu::TextureBinding old_background,
                         metadata::parser::FadeDuration fade);
    Instant now() const { return services_.clock(); }

    std::optional<Receiver<WorkerMessage>> background_job_;
    std::optional<Receiver<RestyleResult>> restyle_job_;
    RestylePass restyle_pass_ = RestylePass::StyleChange;  // of the running restyle worker
    std::string face_svg_;
    RendererList renderers_;
    std::string background_svg_;
    // The elements the renderers were made from: a resize makes them again.
    std::vector<metadata::parser::ClockElement> elements_;
    StyleTracker style_;
    wgpu::SurfaceConfiguration config_;
    std::optional<CrossfadeState> crossfade_;
    gpu::TextureBinding background_;
    Instant job_started_;
    Instant last_frame_;
    wgpu::Device device_;
    wgpu::Queue queue_;
    wgpu::Surface surface_;
    SharedPipelines pipelines_;
    wgpu::Color clear_color_;
    PixelSize fitted_size_;
    SizeF drawing_size_;
    std::optional<gpu::CrossfadePipeline> crossfade_pipeline_;
    float size_factor_ = default_size_factor;
    bool needs_full_background_ = true;
    RendererServices services_;
    LoopWaker waker_;
};

}  // namespace horavelle_core::renderer::svg::renderer
