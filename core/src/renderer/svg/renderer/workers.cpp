// The bodies of the worker threads, and the making of element renderers they share.

#include "horavelle_platform/log.hpp"
#include "horavelle_core/renderer/svg/element_badge.hpp"
#include "horavelle_core/renderer/svg/renderer.hpp"
#include "horavelle_core/timing.hpp"

#include <fmt/format.h>

#include <chrono>

namespace horavelle_core::renderer::svg::renderer {

namespace {

constexpr horavelle_platform::log::Target logger{"horavelle_core::renderer::svg::renderer"};
namespace raster = horavelle_core::svg::raster;

std::expected<raster::SvgTree, std::string> parse(std::string_view svg) {
    auto tree = raster::parse_svg_tree(svg);
    if (!tree) return std::unexpected(fmt::format("Failed to parse SVG: {}", tree.error()));
    return tree;
}

}  // namespace

std::expected<RendererList, std::string> create_element_renderers(
    const wgpu::Device& device, wgpu::Queue& queue, const gpu::GpuPipelines& pipelines, std::string_view face_svg,
    std::vector<metadata::parser::ClockElement> elements, PixelSize window_size, PixelSize box_size,
    PixelSize fitted_size, const jobs::RunJob& run_job) {
    auto tree = parse(face_svg);
    if (!tree) return std::unexpected(std::move(tree.error()));

    element::GlyphSetCache glyph_sets;
    // Pictures of another size or style never serve this pass: both caches are its own.
    auto group_pictures = std::make_shared<element::GroupPictureCache>(std::string(face_svg));
    const element::PrepareContext context{device, queue, pipelines, face_svg, *tree, glyph_sets,
                                          group_pictures, window_size, box_size, fitted_size};
    RendererList renderers;
    renderers.reserve(elements.size() + 1);
    for (auto& clock_element : elements) {
        const std::string id = clock_element.id;
        logger.debug("  Creating renderer for element '{}'", id);
        const auto began = std::chrono::steady_clock::now();
        auto made = element::create_element_renderer(std::move(clock_element), run_job);
        if (!made) return std::unexpected(std::move(made.error()));
        if (auto prepared = (*made)->prepare(context); !prepared) return std::unexpected(std::move(prepared.error()));
        renderers.push_back(std::move(*made));
        logger.debug("  Element '{}' prepared in {}", id,
                     timing::format_duration(std::chrono::steady_clock::now() - began));
    }
    auto badge = std::make_unique<element::BadgeRenderer>();
    if (auto prepared = badge->prepare(context); !prepared) return std::unexpected(std::move(prepared.error()));
    renderers.push_back(std::move(badge));
    return renderers;
}

void prepare_renderer_worker(Sender<WorkerMessage> sender, std::string background_svg, std::string face_svg,
                             std::vector<metadata::parser::ClockElement> elements, wgpu::Device device,
                             wgpu::Queue queue, SharedPipelines pipelines, PixelSize window_size,
                             float size_factor, jobs::RunJob run_job) {
    const PixelSize box = clock_box(window_size, size_factor);
    auto background_tree = parse(background_svg);
    if (!background_tree) {
        std::move(sender).send(PreparationFailed{std::move(background_tree.error())});
        return;
    }
    const PixelSize fitted = raster::fitted_size(*background_tree, box.width, box.height);

    logger.debug("Rendering preview background...");
    const PixelSize preview = preview_size(box);
    Pixmap picture = raster::render_tree_to_fit(*background_tree, preview.width, preview.height);

    logger.debug("Creating element renderers...");
    auto renderers = create_element_renderers(device, queue, *pipelines, face_svg, std::move(elements), window_size,
                                              box, fitted, run_job);
    if (!renderers) {
        std::move(sender).send(PreparationFailed{std::move(renderers.error())});
        return;
    }
    // A receiver that is gone means nobody waits any more: the face is dropped here.
    std::move(sender).send(PreparedFace{std::move(picture), std::move(*renderers), fitted});
}

void rerender_background_worker(Sender<WorkerMessage> sender, std::string background_svg, PixelSize box) {
    auto tree = parse(background_svg);
    if (!tree) {
        std::move(sender).send(PreparationFailed{std::move(tree.error())});
        return;
    }
    std::move(sender).send(BackgroundPicture{raster::render_tree_to_fit(*tree, box.width, box.height)});
}

void reprepare_renderer_worker(Sender<RestyleResult> sender, ClockStyle style, wgpu::Device device,
                               wgpu::Queue queue, SharedPipelines pipelines, PixelSize window_size,
                               jobs::RunJob run_job) {
    const PixelSize box = clock_box(window_size, style.size_factor);
    auto tree = parse(style.background_svg);
    if (!tree) {
        std::move(sender).send(std::unexpected(std::move(tree.error())));
        return;
    }
    const PixelSize fitted = raster::fitted_size(*tree, box.width, box.height);
    Pixmap picture = raster::render_tree_to_fit(*tree, box.width, box.height);
    auto renderers = create_element_renderers(device, queue, *pipelines, style.face_svg, std::move(style.elements),
                                              window_size, box, fitted, run_job);
    if (!renderers) {
        std::move(sender).send(std::unexpected(std::move(renderers.error())));
        return;
    }
    std::move(sender).send(RestyledFace{std::move(style.face_svg), std::move(style.background_svg),
                                        std::move(picture), std::move(*renderers), style.fade, fitted,
                                        style.size_factor});
}

}  // namespace horavelle_core::renderer::svg::renderer
