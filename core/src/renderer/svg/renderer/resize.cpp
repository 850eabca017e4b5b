// Adapting the renderer to a new window size on the event-loop thread: a quick
// background at once, new pipelines, every element renderer prepared again,
// the full-size background from the next frame.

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

    if (restyle_job_) {
        restyle_job_.reset();
        style_.forget_last_values();
    }
    crossfade_.reset();

    config_.width = width;
    config_.height = height;
    if (auto configured = surface_.configure(device_, config_); !configured) {
        // Frames are skipped (and the surface configured again) until a size fits.
        logger.debug("Surface not configured: {}", configured.error());
    }

    const PixelSize window{width, height};
    const PixelSize box = clock_box(window, size_factor_);
    // The background text parsed when its look was built; should it not, the
    // old background and fitted size stay.
    auto background_tree = raster::parse_svg_tree(background_svg_);
    if (background_tree) {
        const PixelSize preview = preview_size(box);
        const Pixmap picture = raster::render_tree_to_fit(*background_tree, preview.width, preview.height);
        if (auto binding = gpu::create_texture_bind_group(device_, queue_, picture, "Background")) {
            background_ = std::move(*binding);
        } else {
            logger.warn("Full size background failed: {}", binding.error());
        }
        fitted_size_ = raster::fitted_size(*background_tree, box.width, box.height);
    } else {
        logger.warn("Failed to parse SVG on resize: {}", background_tree.error());
    }
    background_job_.reset();
    needs_full_background_ = true;
    timer.lap("background preview");

    pipelines_ = std::make_shared<const gpu::GpuPipelines>(gpu::create_pipelines(device_, config_.format));
    write_fitted_quad(queue_, *pipelines_, fitted_size_, window);

    auto tree = raster::parse_svg_tree(face_svg_);
    if (!tree) {
        logger.warn("Failed to parse SVG on resize: {}", tree.error());
        return;
    }
    element::GlyphSetCache glyph_sets;
    // Pictures of another size or style never serve this pass: both caches are its own.
    auto group_pictures = std::make_shared<element::GroupPictureCache>(face_svg_);
    const element::PrepareContext context{device_, queue_, *pipelines_, face_svg_, *tree, glyph_sets,
                                          group_pictures, window, box, fitted_size_};
    for (auto& renderer : renderers_) {
        if (auto prepared = renderer->prepare(context); !prepared) {
            logger.warn("Failed to re-prepare renderer on resize: {}", prepared.error());
        }
    }
    timer.lap("element renderers");
    timer.total();
}

}  // namespace horavelle_core::renderer::svg::renderer
