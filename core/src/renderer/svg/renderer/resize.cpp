// Adapting the renderer to a new window size. The event-loop thread does only
// what must be there and costs little: the surface, the pipelines and the quad
// of the new fitted size. Making the look for the new size (the quick
// background and every element renderer) may take seconds for a costly face;
// a restyle worker does it while the current look is drawn stretched over the
// new quad, and the look is put in place at once when it arrives.

#include "horavelle_platform/log.hpp"
#include "horavelle_core/renderer/svg/renderer.hpp"
#include "horavelle_core/timing.hpp"

namespace horavelle_core::renderer::svg::renderer {

namespace {

constexpr horavelle_platform::log::Target logger{"horavelle_core::renderer::svg::renderer"};
namespace raster = horavelle_core::svg::raster;

}  // namespace

void SvgClockRenderer::resize(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) return;
    if (width == config_.width && height == config_.height) {
        logger.debug("Resize to unchanged size {}x{} - skipped", width, height);
        return;
    }
    timing::StageTimer timer("Resize", services_.clock);

    // The latest size wins: a look still being made for another size or style
    // is abandoned. An abandoned change of style is made anew, without a fade,
    // by the first style check after this size's look is in place.
    if (restyle_job_) {
        if (restyle_pass_ == RestylePass::StyleChange) style_.forget_last_values();
        restyle_job_.reset();
    }
    crossfade_.reset();
    // The background of the old box is not wanted any more; the new look
    // brings its quick background, and the full size follows it.
    background_job_.reset();
    needs_full_background_ = false;

    config_.width = width;
    config_.height = height;
    if (auto configured = surface_.configure(device_, config_); !configured) {
        // Frames are skipped (and the surface configured again) until a size fits.
        logger.debug("Surface not configured: {}", configured.error());
    }
    timer.lap("surface");

    const PixelSize window{width, height};
    const PixelSize box = clock_box(window, size_factor_);
    fitted_size_ = raster::fitted_size(drawing_size_, box.width, box.height);
    pipelines_ = std::make_shared<const gpu::GpuPipelines>(gpu::create_pipelines(device_, config_.format));
    // The current pictures cover the new fitted rectangle until the new look arrives.
    write_fitted_quad(queue_, *pipelines_, fitted_size_, window);
    timer.lap("pipelines and quad");

    start_restyle(ClockStyle{face_svg_, background_svg_, elements_, std::nullopt, size_factor_}, RestylePass::Resize);
    timer.lap("worker started");
    timer.total();
}

}  // namespace horavelle_core::renderer::svg::renderer
