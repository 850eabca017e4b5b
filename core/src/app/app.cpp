/*
 * Brings the application from a face path or SVG text to a running clock. The factories make an
 * App that holds only a face description; the first resume then creates a hidden window, builds
 * the clock view on it, draws once and shows it. Window and view are stored only when both exist,
 * so the other event handlers can test them for null. An unknown face format is returned as an
 * error, a failed window creation is fatal, and a failed view or first draw ends the loop.
 */
#include "horavelle_core/app.hpp"
#include "horavelle_platform/fatal.hpp"
#include "horavelle_platform/log.hpp"

#include <horavelle_platform/gpu.hpp>

namespace horavelle_core::app {

namespace {

constexpr horavelle_platform::log::Target logger{"horavelle_core::app"};

// Gives ClockView::create the four-parameter form that make_view_ is called with, leaving its
// options at their default. The default argument is not part of a function's type, so create
// itself would not fit.
std::expected<view::ClockView, renderer::FaceError> system_view(const view::FaceDescription& description,
                                                                renderer::SharedClockWindow window,
                                                                const settings::SettingsMap& settings,
                                                                std::uint64_t interval_ms) {
    return view::ClockView::create(description, std::move(window), settings, interval_ms);
}

}  // namespace

App::App(view::FaceDescription face, std::uint64_t interval_ms, timing::MonotonicClock clock)
    : clock_(std::move(clock)), make_view_(system_view), face_(std::move(face)), update_interval_ms_(interval_ms) {
    logger.info("Update interval: {} ms", interval_ms);
    logger.info("");
    // The clock is read through the member because the parameter has already been moved from.
    // about_to_wait counts the time a window may stay hidden from this instant.
    started_ = clock_();
}

std::expected<App, std::string> App::create(std::string path, std::uint64_t interval_ms,
                                            timing::MonotonicClock clock) {
    // Only the extension is judged here; a file that cannot be read shows up later, when the view
    // is built or polled.
    auto description = view::detect_face_format(std::move(path));
    if (!description) return std::unexpected(std::move(description.error()));
    return App(std::move(*description), interval_ms, std::move(clock));
}

std::expected<App, std::string> App::from_svg(std::string svg_text, std::uint64_t interval_ms,
                                              timing::MonotonicClock clock) {
    return App(view::FaceDescription::from_svg(std::move(svg_text)), interval_ms, std::move(clock));
}

void App::resumed(hw::ActiveEventLoop& loop) {
    // A repeated resume keeps the existing window and view.
    if (window_) return;
    timing::StageTimer timer("Resume", clock_);

    hw::WindowAttributes attributes;
    attributes.title = "Horavelle";
    attributes.inner_size = hw::LogicalSize{800, 600};
    // Stays hidden until show_once, so that the user does not see an empty window while the
    // renderer is set up.
    attributes.visible = false;
    if (preview && preview->hwnd != 0) {
        attributes.inner_size = hw::PhysicalSize{preview->width, preview->height};
        attributes.position = hw::PhysicalPosition{0, 0};
        attributes.parent = preview->hwnd;
        attributes.decorations = false;
    }
    // The GL attributes choose the window's visual, so they come first.
    horavelle_platform::gpu::prepare_sdl_gl_window();
    auto created = loop.create_window(attributes);
    if (!created) horavelle_platform::fatal("Failed to create window: " + created.error());
    std::shared_ptr<hw::Window> window = std::move(*created);
    if (fullscreen) window->set_borderless_fullscreen();
    timer.lap("window creation");

    auto view = make_view_(face_, clock_window(window), settings_, update_interval_ms_);
    if (!view) {
        logger.error("Renderer creation failed: {}", view.error().message);
        loop.exit();
        return;  // the window is released here, which closes it
    }
    timer.lap("renderer setup");
    timer.total();

    window_ = std::move(window);
    view_ = std::move(*view);

    // Drawn while the window is still hidden; for a face in preparation this is a loading frame.
    if (!view_->poll_and_tick()) {
        loop.exit();
        return;
    }
    show_once();
    request_redraw();
}

void App::show_once() {
    if (shown_ || !window_) return;
    window_->set_visible(true);
    shown_ = true;
}

void App::request_redraw() {
    if (window_) window_->request_redraw();
}

}  // namespace horavelle_core::app
