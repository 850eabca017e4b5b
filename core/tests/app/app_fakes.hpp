/*
 * Lets a test play the event loop: it calls the App directly and then reads what the fakes
 * recorded, with no display or SDL window behind them. FakeLoop gives each window it makes the
 * same ShellWindowLog, so the counts can still be read after the App has let the window go.
 */
#pragma once
// A window shell that exists only in memory: a loop that notes exits, control
// flow and the windows it was asked for, and windows that note what was done
// to them.

#include "horavelle_core/app.hpp"
#include "view/view_fakes.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace horavelle_runtime_test {

namespace hw = horavelle_platform::window;

struct ShellWindowLog {
    bool visible = false;
    int made_visible = 0;
    int fullscreen = 0;
    int redraws = 0;
};

class FakeShellWindow final : public hw::Window {
public:
    FakeShellWindow(std::shared_ptr<ShellWindowLog> log, hw::PhysicalSize size) : log_(std::move(log)), size_(size) {}
    // Fixture::send in app_test.cpp addresses its events to this same id.
    hw::WindowId id() const override { return {7}; }
    void set_visible(bool visible) override {
        // Counts changes from hidden to visible, so showing a visible window again leaves the
        // count as it was.
        if (visible && !log_->visible) ++log_->made_visible;
        log_->visible = visible;
    }
    bool is_visible() const override { return log_->visible; }
    void set_borderless_fullscreen() override { ++log_->fullscreen; }
    void request_redraw() override { ++log_->redraws; }
    hw::PhysicalSize inner_size() const override { return size_; }
    double scale_factor() const override { return 1.0; }
    // A success that holds a null pointer, not an error.
    std::expected<SDL_Window*, std::string> sdl_window() const override { return nullptr; }
    std::optional<std::uint64_t> x11_window() const override { return std::nullopt; }
    bool supports_opengl() const override { return false; }

private:
    std::shared_ptr<ShellWindowLog> log_;
    hw::PhysicalSize size_;
};

class FakeLoop final : public hw::ActiveEventLoop {
public:
    std::vector<hw::WindowAttributes> requested;
    std::optional<std::string> refuse_window;
    std::shared_ptr<ShellWindowLog> window_log = std::make_shared<ShellWindowLog>();
    // Weak, so that the loop does not keep the window alive and a test can see when the App
    // releases it.
    std::weak_ptr<hw::Window> last_window;
    int exits = 0;
    hw::ControlFlow flow = hw::ControlFlow::wait();

    std::expected<std::shared_ptr<hw::Window>, std::string> create_window(
        const hw::WindowAttributes& attributes) override {
        // Noted before the refusal, so a refused request is listed too.
        requested.push_back(attributes);
        if (refuse_window) return std::unexpected(*refuse_window);
        auto window = std::make_shared<FakeShellWindow>(window_log, hw::PhysicalSize{800, 600});
        last_window = window;
        return window;
    }
    // Just counts. Nothing stops, so a test can go on calling the App after an exit.
    void exit() override { ++exits; }
    bool exiting() const override { return exits > 0; }
    void set_control_flow(hw::ControlFlow control_flow) override { flow = control_flow; }
    hw::ControlFlow control_flow() const override { return flow; }
};

}  // namespace horavelle_runtime_test
