#pragma once
// The application object that the window shell's event loop drives.
//
//     auto app = App::from_svg(std::string(face_svg), 1000);
//     app->set_settings(settings);
//     app->fullscreen = app->exit_on_input = true;     // or: app->preview = PreviewTarget{...}
//     event_loop.run(*app);
//
// When the loop first resumes, the App creates the window (hidden), builds the
// clock view, draws the first frame and shows the window. Each time the loop
// is about to wait it plans the next wake-up and asks for redraws; the loop
// ends when the window is closed or destroyed, on input when `exit_on_input`
// is set, or when the face cannot be built or prepared. Main thread only.

#include "horavelle_core/renderer/face.hpp"
#include "horavelle_core/settings.hpp"
#include "horavelle_core/timing.hpp"
#include "horavelle_core/view.hpp"
#include "horavelle_core/view/face_description.hpp"

#include <horavelle_platform/window.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace horavelle_core::app {

namespace hw = horavelle_platform::window;

// The window the preview is drawn in: an X11 window id and its client size in
// physical pixels (each at least 1). An id of 0 counts as no preview.
struct PreviewTarget {
    std::uint64_t hwnd = 0;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
};

// Builds the clock view once the window exists; tests give their own.
using ViewFactory = std::function<std::expected<view::ClockView, renderer::FaceError>(
    const view::FaceDescription&, renderer::SharedClockWindow, const settings::SettingsMap&,
    std::uint64_t interval_ms)>;

// The App's own window as the faces see it.
renderer::SharedClockWindow clock_window(std::shared_ptr<hw::Window> window);

class App final : public hw::ApplicationHandler {
public:
    // From the path of a face file; its format comes from the extension
    // ("Unsupported file format: ..." otherwise).
    static std::expected<App, std::string> create(std::string path, std::uint64_t interval_ms,
                                                  timing::MonotonicClock clock = std::chrono::steady_clock::now);
    // From SVG text (the built-in face); never fails.
    static std::expected<App, std::string> from_svg(std::string svg_text, std::uint64_t interval_ms,
                                                    timing::MonotonicClock clock = std::chrono::steady_clock::now);

    App(App&&) noexcept = default;
    App& operator=(App&&) noexcept = default;
    ~App() override = default;

    void set_settings(settings::SettingsMap settings) { settings_ = std::move(settings); }
    // Replaces how the clock view is built (by default ClockView::create on
    // the system's clocks and GPU).
    void set_view_factory(ViewFactory factory) { make_view_ = std::move(factory); }

    void resumed(hw::ActiveEventLoop& loop) override;
    void window_event(hw::ActiveEventLoop& loop, hw::WindowId id, const hw::WindowEvent& event) override;
    void about_to_wait(hw::ActiveEventLoop& loop) override;

    // Makes the window visible once it exists; only the first call does anything.
    void show_once();

    // Set by the shell before the loop runs.
    std::optional<PreviewTarget> preview;
    bool fullscreen = false;
    bool exit_on_input = false;

    const std::shared_ptr<hw::Window>& window() const { return window_; }
    const std::optional<view::ClockView>& view() const { return view_; }
    const view::FaceDescription& face() const { return face_; }
    const settings::SettingsMap& settings() const { return settings_; }
    bool shown() const { return shown_; }
    std::uint64_t update_interval_ms() const { return update_interval_ms_; }

private:
    App(view::FaceDescription face, std::uint64_t interval_ms, timing::MonotonicClock clock);

    void request_redraw();
    void exit_for_input(hw::ActiveEventLoop& loop, std::string_view reason);

    timing::MonotonicClock clock_;
    ViewFactory make_view_;
    // Released in the reverse order: the window reference first, then the
    // view with its face, the description and the settings.
    settings::SettingsMap settings_;
    view::FaceDescription face_;
    std::optional<view::ClockView> view_;
    std::shared_ptr<hw::Window> window_;
    std::optional<std::pair<double, double>> cursor_origin_;
    timing::Instant started_;
    std::uint64_t update_interval_ms_ = 1000;
    bool shown_ = false;
};

}  // namespace horavelle_core::app
