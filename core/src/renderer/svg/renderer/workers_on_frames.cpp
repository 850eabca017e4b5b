// What a frame does with the restyle and background workers: starting them,
// taking their results, and putting a new look in place (with a crossfade
// when it has a fade and keeps the fitted size, at once after a resize).

#include "horavelle_platform/log.hpp"
#include "horavelle_core/renderer/svg/renderer.hpp"
#include "horavelle_core/timing.hpp"

#include <limits>

namespace horavelle_core::renderer::svg::renderer {

namespace {

constexpr horavelle_platform::log::Target logger{"horavelle_core::renderer::svg::renderer"};

// Converts a fade from milliseconds to signed 64-bit nanoseconds. A fade of 1500 becomes
// 1,500,000,000 ns; above 9,223,372,036,854 ms the multiplication would overflow, so such a fade
// is clamped to the longest duration instead.
std::chrono::nanoseconds saturating_nanoseconds(metadata::parser::FadeDuration fade) {
    constexpr auto max_ms = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() / 1'000'000);
    if (fade.count() > max_ms) return std::chrono::nanoseconds::max();
    return std::chrono::nanoseconds(static_cast<std::int64_t>(fade.count()) * 1'000'000);
}

}  // namespace

// Polls the restyle job without blocking the frame. While the worker is still busy the job is kept
// for a later call; any other outcome ends it, and restyle_pass_ decides how the finished look is
// applied and how a failure is worded.
void SvgClockRenderer::take_restyle() {
    if (!restyle_job_) return;
    auto received = restyle_job_->try_receive();
    if (std::holds_alternative<Pending>(received)) return;
    // The job is dropped before its result is looked at, so every path below leaves no job behind
    // and a result is taken only once.
    restyle_job_.reset();
    // A worker that ended without sending a result changes nothing on screen.
    if (std::holds_alternative<Disconnected>(received)) return;
    auto& result = std::get<RestyleResult>(received);
    if (!result) {
        // The current look stays, stretched over the quad of the new size after a resize.
        if (restyle_pass_ == RestylePass::Resize) {
            logger.warn("Failed to parse SVG on resize: {}", result.error());
        } else {
            logger.warn("The clock keeps its look: {}", result.error());
        }
        return;
    }
    if (restyle_pass_ == RestylePass::Resize) {
        apply_resized_look(std::move(*result));
    } else {
        apply_new_look(std::move(*result));
    }
}

// Asks style_ whether the look is still right for this time. The answer has three outcomes: an
// error keeps the current look, an empty value means no change, and a new style is handed to a
// restyle worker.
void SvgClockRenderer::check_style(const TimeOfDay& time) {
    auto update = style_.update(time);
    if (!update) {
        logger.warn("The clock keeps its look: {}", update.error());
        return;
    }
    if (!*update) return;
    logger.info("The style of the clock changed, drawing it again");
    start_restyle(std::move(**update), RestylePass::StyleChange);
}

// Starts a worker that prepares a complete look for the given style at the current window size.
// The result comes back through a one-shot channel that take_restyle polls.
void SvgClockRenderer::start_restyle(ClockStyle style, RestylePass pass) {
    auto [sender, receiver] = oneshot_channel<RestyleResult>();
    // The worker gets its own captured handles and values rather than a reference to this
    // renderer, so it does not touch members that frames change meanwhile.
    services_.spawn([sender = std::move(sender), style = std::move(style), device = device_, queue = queue_,
                     pipelines = pipelines_, window = PixelSize{config_.width, config_.height},
                     run_job = waker_.waking(services_.spawn), pass]() mutable {
        reprepare_renderer_worker(std::move(sender), std::move(style), std::move(device), std::move(queue),
                                  std::move(pipelines), window, std::move(run_job), pass);
    });
    // This replaces the receiver of an earlier restyle still under way, so the result of that
    // older job is never applied; only the latest request counts.
    restyle_job_ = std::move(receiver);
    // Kept beside the job because take_restyle needs it even when the result is an error, which
    // carries no look to tell the two passes apart.
    restyle_pass_ = pass;
    job_started_ = now();
}

// Starts a worker that draws the background for the clock's box, which is computed from the window
// size and size_factor_. The request flag is cleared first, so one request starts one job.
void SvgClockRenderer::request_full_background() {
    needs_full_background_ = false;
    const PixelSize box = clock_box({config_.width, config_.height}, size_factor_);
    logger.debug("Rendering full size background {}x{}...", box.width, box.height);
    auto [sender, receiver] = oneshot_channel<WorkerMessage>();
    services_.spawn([sender = std::move(sender), svg = background_svg_, box]() mutable {
        rerender_background_worker(std::move(sender), std::move(svg), box);
    });
    background_job_ = std::move(receiver);
    job_started_ = now();
}

// Polls the background job in the same way as take_restyle. Until a picture has arrived and been
// uploaded, background_ stays as it is, so each early return leaves the preview on screen.
void SvgClockRenderer::take_background() {
    if (!background_job_) return;
    auto received = background_job_->try_receive();
    if (std::holds_alternative<Pending>(received)) return;
    background_job_.reset();
    if (std::holds_alternative<Disconnected>(received)) return;
    auto& message = std::get<WorkerMessage>(received);
    if (auto* failed = std::get_if<PreparationFailed>(&message)) {
        logger.warn("Full size background failed: {}", failed->message);
        return;
    }
    auto* picture = std::get_if<BackgroundPicture>(&message);
    // The channel's message type can hold other results as well; anything but a picture is
    // ignored.
    if (picture == nullptr) return;
    auto binding = gpu::create_texture_bind_group(device_, queue_, picture->pixmap, "Background");
    if (!binding) {
        // Larger than the GPU draws: the preview stays.
        logger.warn("Full size background failed: {}", binding.error());
        return;
    }
    background_ = std::move(*binding);
    logger.info("Full size background ready {} after the preview", timing::format_duration(now() - job_started_));
}

// Swaps in the look made for a changed style. The old renderers and background are held in locals
// until it is known whether a crossfade needs them.
void SvgClockRenderer::apply_new_look(RestyledFace face) {
    // The upload can fail, so it comes before any member changes. On failure the renderers,
    // background and sizes all still belong to the old look.
    auto binding = gpu::create_texture_bind_group(device_, queue_, face.background, "Background");
    if (!binding) {
        logger.warn("The clock keeps its look: {}", binding.error());
        return;
    }
    // Objects the worker made are realised here, between frames.
    queue_.flush();
    gpu::TextureBinding old_background = std::exchange(background_, std::move(*binding));
    RendererList old_renderers = std::exchange(renderers_, std::move(face.renderers));

    // fitted_size_ still holds the old look's size here, so this comparison has to come before
    // put_look_in_place overwrites it.
    if (face.fade && face.fitted_size == fitted_size_) {
        if (start_crossfade(std::move(old_renderers), std::move(old_background), *face.fade)) {
            logger.debug("The old style fades out in {}", timing::format_duration(saturating_nanoseconds(*face.fade)));
        }
    }
    put_look_in_place(face);
    // A background job still running was started for the previous look. Dropping it, along with
    // any open request, keeps its picture from replacing the background just installed.
    background_job_.reset();
    needs_full_background_ = false;
    logger.info("New style drawn in {}", timing::format_duration(now() - job_started_));
    // Without a crossfade the old look (if still here) is released on return.
}

// Swaps in the look made for a new window size. Unlike apply_new_look it accepts partial results:
// parts that failed are logged and their old counterparts stay in use, because the quad has to
// follow the window anyway.
void SvgClockRenderer::apply_resized_look(RestyledFace face) {
    if (face.face_unparsed) logger.warn("Failed to parse SVG on resize: {}", *face.face_unparsed);
    for (const auto& error : face.unprepared) logger.warn("Failed to re-prepare renderer on resize: {}", error);
    // Objects the worker made are realised here, between frames.
    queue_.flush();
    // The look was made from the elements of the current one, place by place:
    // where no renderer could be made for the new size, the old one stays.
    for (std::size_t i = 0; i < face.renderers.size() && i < renderers_.size(); ++i) {
        if (!face.renderers[i]) face.renderers[i] = std::move(renderers_[i]);
    }
    // A slot past the end of the current list has no old renderer to fall back on and is still
    // null; it is removed so that the list holds only usable renderers.
    std::erase(face.renderers, nullptr);
    renderers_ = std::move(face.renderers);
    if (auto binding = gpu::create_texture_bind_group(device_, queue_, face.background, "Background")) {
        // Only a successful upload replaces the background; otherwise the old one is drawn on the
        // new quad.
        background_ = std::move(*binding);
    } else {
        logger.warn("Full size background failed: {}", binding.error());
    }
    put_look_in_place(face);
    // The next frame asks for the background at the box's full size.
    needs_full_background_ = true;
    logger.info("Look for {}x{} drawn in {}", config_.width, config_.height,
                timing::format_duration(now() - job_started_));
}

// Takes over the parts of a look that both passes share. It moves from the face, so callers have
// to deal with renderers, background and fade themselves, before or apart from this call.
void SvgClockRenderer::put_look_in_place(RestyledFace& face) {
    face_svg_ = std::move(face.face_svg);
    background_svg_ = std::move(face.background_svg);
    elements_ = std::move(face.elements);
    fitted_size_ = face.fitted_size;
    drawing_size_ = face.drawing_size;
    size_factor_ = face.size_factor;
    // Written last because it reads the fitted_size_ assigned above; with the old value the quad
    // would have the proportions of the previous look.
    write_fitted_quad(queue_, *pipelines_, fitted_size_, {config_.width, config_.height});
}

// Sets up the resources for fading out the old look and takes ownership of it. On false the old
// look is released with the parameters and crossfade_ is left untouched, so the caller simply goes
// on with the new look.
bool SvgClockRenderer::start_crossfade(RendererList old_renderers, gpu::TextureBinding old_background,
                                       metadata::parser::FadeDuration fade) {
    // Created at the first crossfade and reused by later ones.
    if (!crossfade_pipeline_) crossfade_pipeline_ = gpu::create_crossfade_pipeline(device_, config_.format);
    // The old frame gets a texture of the window's size and format: RenderAttachment lets it be
    // drawn into, TextureBinding lets the crossfade pipeline read it.
    auto texture = device_.create_texture({"Crossfade Old Frame", config_.width, config_.height, 1, 1, 1,
                                           config_.format,
                                           wgpu::TextureUsage::TextureBinding | wgpu::TextureUsage::RenderAttachment});
    if (!texture) {
        // A window the GPU cannot draw into: the new look replaces the old one at once.
        logger.debug("No crossfade: {}", texture.error());
        return false;
    }
    auto opacity = device_.create_buffer(
        {"Crossfade Opacity", 16, wgpu::BufferUsage::Uniform | wgpu::BufferUsage::CopyDst});
    if (!opacity) {
        logger.debug("No crossfade: {}", opacity.error());
        return false;
    }
    wgpu::TextureView view = texture->create_view();
    auto bind_group = device_.create_bind_group(
        {"Crossfade Bind Group", crossfade_pipeline_->layout, {{0, view}, {1, wgpu::BufferBinding{*opacity}}}});
    if (!bind_group) {
        logger.debug("No crossfade: {}", bind_group.error());
        return false;
    }
    // Assigned only after every fallible step has succeeded, so no half-built crossfade is ever
    // stored. The current time marks the start of the fade.
    crossfade_ = CrossfadeState{std::move(old_renderers), std::move(old_background), std::move(view), *opacity,
                                *bind_group,              now(),                     fade};
    return true;
}

}  // namespace horavelle_core::renderer::svg::renderer
