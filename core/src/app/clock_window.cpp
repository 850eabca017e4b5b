/*
 * Lets faces use the shell's window through the ClockWindow interface, without knowing the shell's
 * types. Every call is passed straight on, so size and scale are read afresh each time.
 */
#include "horavelle_core/app.hpp"

namespace horavelle_core::app {

namespace {

// The window shell's window behind the faces' view of it.
class ShellClockWindow final : public renderer::ClockWindow {
public:
    explicit ShellClockWindow(std::shared_ptr<hw::Window> window) : window_(std::move(window)) {}

    std::expected<SDL_Window*, std::string> window_handle() const override { return window_->sdl_window(); }
    std::optional<std::uint64_t> display_handle() const override { return window_->x11_window(); }
    renderer::WindowSize inner_size() const override {
        const hw::PhysicalSize size = window_->inner_size();
        return {size.width, size.height};
    }
    double scale_factor() const override { return window_->scale_factor(); }
    void request_redraw() override { window_->request_redraw(); }

private:
    // Shared ownership keeps the window alive for as long as a face holds this adapter, even after
    // the App has released its own pointer.
    std::shared_ptr<hw::Window> window_;
};

}  // namespace

renderer::SharedClockWindow clock_window(std::shared_ptr<hw::Window> window) {
    return std::make_shared<ShellClockWindow>(std::move(window));
}

}  // namespace horavelle_core::app
