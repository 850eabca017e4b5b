// The bodies of the worker threads, and the making of element renderers they share.

#include "horavelle_platform/log.hpp"
#include "horavelle_core/renderer/svg/element_badge.hpp"
#include "horavelle_core/renderer/svg/renderer.hpp"
#include "horavelle_core/timing.hpp"

#include <fmt/format.h>

#include <chrono>

namespace horavelle_core::renderer::svg::renderer {

namespace {

// Turns SVG texts into pictures and element renderers on worker threads and sends the outcome back
// through a channel. Separate workers serve the first preparation, the full-size background and a
// changed look or size. Each one sends a single message before it returns, either its result or an
// error, and gives up its sender with it. The two that build renderers share one pass over the
// parsed face, and a callback decides whether that pass stops at the first failure or leaves an
// empty place and goes on.
constexpr horavelle_platform::log::Target logger{"horavelle_core::renderer::svg::renderer"};
namespace raster = horavelle_core::svg::raster;

// Adds the prefix that preparation errors carry. Callers that need the bare parser message call
// `raster::parse_svg_tree` themselves.
std::expected<raster::SvgTree, std::string> parse(std::string_view svg) {
    auto tree = raster::parse_svg_tree(svg);
    if (!tree) return std::unexpected(fmt::format("Failed to parse SVG: {}", tree.error()));
    return tree;
}

// Makes and prepares a renderer for each element, then the badge, in one pass
// over the parsed face. Each error is handed to `go_on`: when it answers true
// the renderer's place is left empty and the pass goes on, otherwise the pass
// ends with that error and nothing partial is returned.
template <typename GoOn>
std::expected<RendererList, std::string> make_renderers(const wgpu::Device& device, wgpu::Queue& queue,
                                                        const gpu::GpuPipelines& pipelines,
                                                        std::string_view face_svg, const raster::SvgTree& tree,
                                                        std::vector<metadata::parser::ClockElement> elements,
                                                        PixelSize window_size, PixelSize box_size,
                                                        PixelSize fitted_size, const jobs::RunJob& run_job,
                                                        GoOn go_on) {
    element::GlyphSetCache glyph_sets;
    // Pictures of another size or style never serve this pass: both caches are its own.
    auto group_pictures = std::make_shared<element::GroupPictureCache>(std::string(face_svg));
    // The context and the glyph cache are locals of this pass, so a renderer must take what it
    // needs during `prepare` and keep no reference to them.
    const element::PrepareContext context{device, queue, pipelines, face_svg, tree, glyph_sets,
                                          group_pictures, window_size, box_size, fitted_size};
    RendererList renderers;
    // One place more than the elements, for the badge.
    renderers.reserve(elements.size() + 1);
    // Creation and preparation can both fail. A failed `prepare` overwrites `made` with its error,
    // which also destroys the half-prepared renderer, so the single check below handles both
    // cases.
    const auto place = [&](std::expected<std::unique_ptr<element::ElementRenderer>, std::string> made)
        -> std::expected<void, std::string> {
        if (made) {
            if (auto prepared = (*made)->prepare(context); !prepared) made = std::unexpected(std::move(prepared.error()));
        }
        if (!made) {
            if (!go_on(made.error())) return std::unexpected(std::move(made.error()));
            // The empty place keeps list positions in step with the elements: if the second of
            // three fails, the list is first, empty, third, badge.
            renderers.emplace_back();
            return {};
        }
        renderers.push_back(std::move(*made));
        return {};
    };
    for (auto& clock_element : elements) {
        // Copied because the element is moved away before the last log line needs its id.
        const std::string id = clock_element.id;
        logger.debug("  Creating renderer for element '{}'", id);
        const auto began = std::chrono::steady_clock::now();
        if (auto placed = place(element::create_element_renderer(std::move(clock_element), run_job)); !placed) {
            return std::unexpected(std::move(placed.error()));
        }
        logger.debug("  Element '{}' prepared in {}", id,
                     timing::format_duration(std::chrono::steady_clock::now() - began));
    }
    // The badge comes last, so it is drawn over all the elements.
    if (auto placed = place(std::make_unique<element::BadgeRenderer>()); !placed) {
        return std::unexpected(std::move(placed.error()));
    }
    return renderers;
}

}  // namespace

// The strict variant: the callback answers false, so the first element or badge that fails ends
// the pass, and the renderers made before it are dropped with the list.
std::expected<RendererList, std::string> create_element_renderers(
    const wgpu::Device& device, wgpu::Queue& queue, const gpu::GpuPipelines& pipelines, std::string_view face_svg,
    std::vector<metadata::parser::ClockElement> elements, PixelSize window_size, PixelSize box_size,
    PixelSize fitted_size, const jobs::RunJob& run_job) {
    auto tree = parse(face_svg);
    if (!tree) return std::unexpected(std::move(tree.error()));
    return make_renderers(device, queue, pipelines, face_svg, *tree, std::move(elements), window_size, box_size,
                          fitted_size, run_job, [](const std::string&) { return false; });
}

// The tolerant variant: it has no error return. Failures are collected beside the list, and the
// list has one place for each element plus the badge whatever happens, so callers must expect
// empty places.
RemadeRenderers remake_element_renderers(const wgpu::Device& device, wgpu::Queue& queue,
                                         const gpu::GpuPipelines& pipelines, std::string_view face_svg,
                                         std::vector<metadata::parser::ClockElement> elements,
                                         PixelSize window_size, PixelSize box_size, PixelSize fitted_size,
                                         const jobs::RunJob& run_job) {
    RemadeRenderers remade;
    auto tree = raster::parse_svg_tree(face_svg);
    if (!tree) {
        // An unparsed face gives the same shape with nothing in it: four elements yield five empty
        // places. The reason goes into `face_unparsed`, while `unprepared` stays empty.
        remade.renderers.resize(elements.size() + 1);
        remade.face_unparsed = std::move(tree.error());
        return remade;
    }
    auto renderers = make_renderers(device, queue, pipelines, face_svg, *tree, std::move(elements), window_size,
                                    box_size, fitted_size, run_job, [&](const std::string& error) {
                                        // Errors arrive in element order, with the badge's last,
                                        // but without the position they belong to.
                                        remade.unprepared.push_back(error);
                                        return true;
                                    });
    // Every error was taken: the pass always gives its places.
    remade.renderers = std::move(*renderers);
    return remade;
}

void prepare_renderer_worker(Sender<WorkerMessage> sender, std::string background_svg, std::string face_svg,
                             std::vector<metadata::parser::ClockElement> elements, wgpu::Device device,
                             wgpu::Queue queue, SharedPipelines pipelines, PixelSize window_size,
                             float size_factor, jobs::RunJob run_job) {
    // A 900x600 window with a size factor of 0.5 gives a 450x300 box, and from that a 150x100
    // preview.
    const PixelSize box = clock_box(window_size, size_factor);
    auto background_tree = parse(background_svg);
    if (!background_tree) {
        std::move(sender).send(PreparationFailed{std::move(background_tree.error())});
        return;
    }
    // The fitted size comes from the background drawing, not from the face, and the element
    // renderers need it, so this parse has to come first. The drawing's own size travels along so
    // that a later resize can fit it again without parsing.
    const PixelSize fitted = raster::fitted_size(*background_tree, box.width, box.height);
    const SizeF drawing{background_tree->width(), background_tree->height()};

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
    std::move(sender).send(PreparedFace{std::move(picture), std::move(*renderers), fitted, drawing});
}

// Draws at the full box, where the preparation drew a third of it. It shares the message type of
// the preparation worker, so the receiving side must tell a `BackgroundPicture` from a
// `PreparedFace`.
void rerender_background_worker(Sender<WorkerMessage> sender, std::string background_svg, PixelSize box) {
    auto tree = parse(background_svg);
    if (!tree) {
        std::move(sender).send(PreparationFailed{std::move(tree.error())});
        return;
    }
    std::move(sender).send(BackgroundPicture{raster::render_tree_to_fit(*tree, box.width, box.height)});
}

// Serves two kinds of pass. A resize takes the quick background and tolerates elements that fail,
// while a change of style draws the full background and gives up at the first failure. A
// background that cannot be parsed ends both.
void reprepare_renderer_worker(Sender<RestyleResult> sender, ClockStyle style, wgpu::Device device,
                               wgpu::Queue queue, SharedPipelines pipelines, PixelSize window_size,
                               jobs::RunJob run_job, RestylePass pass) {
    const bool resize = pass == RestylePass::Resize;
    // The factor comes from the new style, since the rules may have changed the size together with
    // the look.
    const PixelSize box = clock_box(window_size, style.size_factor);
    auto tree = raster::parse_svg_tree(style.background_svg);
    if (!tree) {
        // A resize names its failure itself; a restyle's reads as the preparation's.
        std::move(sender).send(
            std::unexpected(resize ? std::move(tree.error()) : fmt::format("Failed to parse SVG: {}", tree.error())));
        return;
    }
    const PixelSize fitted = raster::fitted_size(*tree, box.width, box.height);
    // A resize shows its look at once with the quick background; the full size follows.
    const PixelSize picture_size = resize ? preview_size(box) : box;
    Pixmap picture = raster::render_tree_to_fit(*tree, picture_size.width, picture_size.height);
    // Copied before the list is moved into the renderers, because the finished face must carry the
    // elements too.
    std::vector<metadata::parser::ClockElement> elements = style.elements;
    RemadeRenderers made;
    if (resize) {
        made = remake_element_renderers(device, queue, *pipelines, style.face_svg, std::move(style.elements),
                                        window_size, box, fitted, run_job);
    } else {
        auto renderers = create_element_renderers(device, queue, *pipelines, style.face_svg,
                                                  std::move(style.elements), window_size, box, fitted, run_job);
        if (!renderers) {
            std::move(sender).send(std::unexpected(std::move(renderers.error())));
            return;
        }
        // `face_unparsed` and `unprepared` keep their defaults here, as a strict pass with any
        // failure has already returned.
        made.renderers = std::move(*renderers);
    }
    // The texts may be moved only now: the renderers were made from a view into `style.face_svg`,
    // and the tree still supplies the drawing size.
    RestyledFace face{.face_svg = std::move(style.face_svg),
                      .background_svg = std::move(style.background_svg),
                      .background = std::move(picture),
                      .renderers = std::move(made.renderers),
                      .elements = std::move(elements),
                      .fade = style.fade,
                      .fitted_size = fitted,
                      .drawing_size = {tree->width(), tree->height()},
                      .size_factor = style.size_factor,
                      .face_unparsed = std::move(made.face_unparsed),
                      .unprepared = std::move(made.unprepared)};
    std::move(sender).send(std::move(face));
}

}  // namespace horavelle_core::renderer::svg::renderer
