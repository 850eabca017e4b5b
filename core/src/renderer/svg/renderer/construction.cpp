// Building the renderer of an SVG face for a window: metadata and the first
// look, the GPU objects, the first loading frame and the preparation worker.

#include "horavelle_platform/fatal.hpp"

#include <fmt/format.h>
#include "horavelle_platform/log.hpp"
#include "horavelle_core/metadata/parser.hpp"
#include "horavelle_core/renderer/svg/renderer.hpp"

#include <algorithm>

namespace horavelle_core::renderer::svg::renderer {

namespace {

// Takes a face from its SVG text to a window that shows a first loading frame while a worker
// prepares the rest. The metadata and the first look come before any GPU work, so a broken face is
// reported without touching the GPU. Then follow instance, surface, adapter, device and pipelines,
// each needing the ones before it. The worker gets its own handles and copies and answers through
// a one-shot channel, whose receiver goes back to the caller together with all that the renderer
// keeps.
constexpr horavelle_platform::log::Target logger{"horavelle_core::renderer::svg::renderer"};

// The drawing parser's answer to the metadata parser's marker look-ups.
std::expected<std::vector<std::optional<metadata::parser::Point>>, std::string> locate_markers(
    std::string_view svg, std::span<const std::string> ids) {
    auto found = horavelle_core::svg::raster::locate_markers(svg, ids);
    if (!found) return std::unexpected(std::move(found.error()));
    std::vector<std::optional<metadata::parser::Point>> points;
    points.reserve(found->size());
    // A marker that was not found keeps an empty place, so that the points stay in step with the
    // entries of `found`.
    for (const auto& point : *found) {
        if (point) {
            points.push_back(metadata::parser::Point{point->x, point->y});
        } else {
            points.push_back(std::nullopt);
        }
    }
    return points;
}

// Channels go from 0 to 255 over to 0 to 1, so 51 becomes 0.2. Without a background the window is
// cleared to opaque black.
wgpu::Color clear_color_of(const std::optional<settings::Rgb>& background) {
    if (!background) return {0.0, 0.0, 0.0, 1.0};
    return {static_cast<double>(background->r) / 255.0, static_cast<double>(background->g) / 255.0,
            static_cast<double>(background->b) / 255.0, 1.0};
}

}  // namespace

// The kind of error tells the caller where it stopped: `no_gpu` for the instance, adapter, window
// handle, surface and surface format, `failed` for the metadata, the first look and the device.
std::expected<SvgRendererPreparation, FaceError> SvgClockRenderer::create(std::string face_svg,
                                                                          SharedClockWindow window,
                                                                          const settings::SettingsMap& settings,
                                                                          RendererServices services) {
    logger.debug("Using SVG content: {} bytes", face_svg.size());
    timing::StageTimer timer("Startup", services.clock);

    logger.debug("Parsing metadata...");
    auto parsed = metadata::parser::parse_metadata(face_svg, settings, locate_markers);
    if (!parsed) return std::unexpected(FaceError::failed(std::move(parsed.error())));
    // Read now, because `parsed` is moved into the style tracker below.
    const wgpu::Color clear_color = clear_color_of(parsed->background);

    if (!parsed->elements.empty()) {
        logger.info("Found {} clock elements in metadata", parsed->elements.size());
        for (const auto& element : parsed->elements) {
            logger.debug("  - {}: {}", element.id, metadata::parser::debug_string(element.transform));
        }
    } else {
        logger.info("No clock elements found in metadata - rendering as static SVG");
    }

    // The tracker takes over the text and the metadata; from here on the face is reached through
    // `clock_style` and `style`.
    StyleTracker style(std::move(face_svg), std::move(*parsed));
    auto first = style.update(services.local_time());
    if (!first) return std::unexpected(FaceError::failed(std::move(first.error())));
    // Two layers are opened here: the outer one holds an error, the inner one may hold no new
    // drawing. The inner one must be filled before `**first` is read.
    if (!*first) horavelle_platform::fatal("the first drawing is always made");
    ClockStyle clock_style = std::move(**first);
    timer.lap("metadata parse");

    auto instance = services.make_instance();
    if (!instance) return std::unexpected(FaceError::no_gpu("Failed to find adapter: " + instance.error()));
    // Probed before the surface is made, so a machine without a usable adapter is reported as such
    // and not as a surface failure.
    if (auto probe = gpu::probe_gpu_adapter(*instance); !probe) {
        return std::unexpected(FaceError::no_gpu(std::move(probe.error())));
    }

    const WindowSize inner = window->inner_size();
    auto handle = window->window_handle();
    if (!handle) return std::unexpected(FaceError::no_gpu(fmt::format("Failed to create surface: {}", handle.error())));
    // The surface target shares ownership of the window, so the window cannot go away while the
    // target's pointer is held.
    auto surface = instance->create_surface(
        wgpu::SurfaceTarget{*handle, std::shared_ptr<const void>(window), inner.width, inner.height});
    if (!surface) return std::unexpected(FaceError::no_gpu(fmt::format("Failed to create surface: {}", surface.error())));

    // The surface is passed along so that the adapter found is one that can present to it.
    auto adapter = instance->request_adapter({&*surface});
    if (!adapter) return std::unexpected(FaceError::no_gpu("Failed to find adapter: " + adapter.error()));
    const auto& info = adapter->info();
    logger.info("GPU adapter: {} ({}, {})", info.name, wgpu::debug_name(info.backend),
                wgpu::debug_name(info.device_type));

    auto device_and_queue = adapter->request_device({});
    if (!device_and_queue) {
        return std::unexpected(FaceError::failed(fmt::format("Failed to create device: {}", device_and_queue.error())));
    }
    wgpu::Device device = device_and_queue->device;
    wgpu::Queue queue = device_and_queue->queue;

    // Read a second time, as the window may have been resized during the GPU requests. The
    // configuration, the loading indicator and the worker all use this one value.
    const WindowSize size = window->inner_size();
    const auto caps = surface->capabilities(*adapter);
    const auto format = gpu::choose_surface_format(caps.formats);
    // The three lists are checked together because `front()` on an empty one would be undefined
    // behaviour.
    if (!format || caps.present_modes.empty() || caps.alpha_modes.empty()) {
        // A surface that an adapter was found compatible with lists at least one of each.
        return std::unexpected(FaceError::no_gpu(fmt::format("Failed to create surface: {}", "the surface offers no format")));
    }
    wgpu::SurfaceConfiguration config{wgpu::TextureUsage::RenderAttachment,
                                      *format,
                                      size.width,
                                      size.height,
                                      caps.present_modes.front(),
                                      2,
                                      caps.alpha_modes.front()};
    if (auto configured = surface->configure(device, config); !configured) {
        // A window of no area (or larger than the GPU draws) cannot be drawn into;
        // the loading frames and clock frames are skipped until a resize.
        logger.debug("Surface not configured: {}", configured.error());
    }
    timer.lap("GPU initialization");

    logger.debug("Creating render pipeline...");
    // Built for the same format as the surface configuration; a pipeline whose target format
    // differs from the surface's cannot draw into it.
    SharedPipelines pipelines = std::make_shared<const gpu::GpuPipelines>(gpu::create_pipelines(device, *format));
    logger.debug("Pipeline created");
    timer.lap("pipeline creation");

    const PixelSize window_size{size.width, size.height};
    // Takes copies of the handles, since the originals are still needed for the worker and the
    // result.
    loading::LoadingIndicator indicator(size.width, size.height, device, queue, *surface, pipelines, services.clock);
    // Drawn here, before the worker is started, so the window need not wait for the preparation to
    // show something.
    indicator.draw_frame();

    // The renderer keeps the elements of its look: a resize makes them again.
    std::vector<metadata::parser::ClockElement> elements = clock_style.elements;
    // The last use of `window` in this function: the waker takes the pointer over.
    LoopWaker waker(std::move(window));
    auto [sender, receiver] = oneshot_channel<WorkerMessage>();
    // The two SVG texts are copied into the job because the result below needs them as well, while
    // the elements can be moved, having been copied just above. The job is `mutable` so that it
    // can move its captures on into the worker, the sender among them. `waking` wraps the spawner
    // for the worker's own jobs.
    services.spawn([sender = std::move(sender), background = clock_style.background_svg,
                    face = clock_style.face_svg, elements = std::move(clock_style.elements), device, queue,
                    pipelines, window_size, size_factor = clock_style.size_factor,
                    run_job = waker.waking(services.spawn)]() mutable {
        prepare_renderer_worker(std::move(sender), std::move(background), std::move(face), std::move(elements),
                                std::move(device), std::move(queue), std::move(pipelines), window_size,
                                size_factor, std::move(run_job));
    });

    // The fields are filled in the order written. The moves empty only the texts of `clock_style`,
    // so its `size_factor` can still be read after them, and `services` may be moved because the
    // job holds its own wrapped spawner.
    return SvgRendererPreparation{
        .receiver = std::move(receiver),
        .face_svg = std::move(clock_style.face_svg),
        .background_svg = std::move(clock_style.background_svg),
        .elements = std::move(elements),
        .style = std::move(style),
        .config = config,
        .startup_timer = std::move(timer),
        .loading = std::move(indicator),
        .device = std::move(device),
        .queue = std::move(queue),
        .surface = std::move(*surface),
        .pipelines = std::move(pipelines),
        .clear_color = clear_color,
        .window_size = window_size,
        .size_factor = clock_style.size_factor,
        .services = std::move(services),
        .waker = std::move(waker),
    };
}

}  // namespace horavelle_core::renderer::svg::renderer
