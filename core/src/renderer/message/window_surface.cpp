#include "horavelle_core/renderer/message.hpp"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include <fmt/format.h>

namespace horavelle_core::renderer::message {

namespace {

// SDL's software frame buffer of a window. SDL makes it on first use and again
// after the window changed its size; every frame asks for it anew, so a frame
// always goes to the buffer that matches the window.
class WindowSurfacePresenter final : public SoftwarePresenter {
public:
    WindowSurfacePresenter(SharedClockWindow window, SDL_Window* sdl_window)
        : window_(std::move(window)), sdl_window_(sdl_window) {}

    std::expected<void, std::string> resize(std::uint32_t width, std::uint32_t height) override {
        if (width > INT_MAX || height > INT_MAX) {
            return std::unexpected(fmt::format("Surface size {}x{} out of range for backend.", width, height));
        }
        width_ = width;
        height_ = height;
        return {};
    }

    std::expected<void, std::string> present(std::span<const std::uint32_t> pixels) override {
        if (pixels.size() != std::size_t{width_} * height_) {
            return std::unexpected(fmt::format("a frame of {} pixels does not fit {}x{}", pixels.size(), width_, height_));
        }
        SDL_Surface* surface = SDL_GetWindowSurface(sdl_window_);
        if (surface == nullptr) return std::unexpected(std::string(SDL_GetError()));
        // The window may not have taken the new size yet: copy what overlaps.
        const int columns = std::min(surface->w, static_cast<int>(width_));
        const int rows = std::min(surface->h, static_cast<int>(height_));
        if (columns > 0 && rows > 0) {
            if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
                return std::unexpected(std::string(SDL_GetError()));
            }
            const int converted = SDL_ConvertPixels(columns, rows, SDL_PIXELFORMAT_RGB888, pixels.data(),
                                                    static_cast<int>(width_) * 4, surface->format->format,
                                                    surface->pixels, surface->pitch);
            if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
            if (converted != 0) return std::unexpected(std::string(SDL_GetError()));
        }
        if (SDL_UpdateWindowSurface(sdl_window_) != 0) return std::unexpected(std::string(SDL_GetError()));
        return {};
    }

private:
    SharedClockWindow window_;  // keeps the window alive while the presenter draws into it
    SDL_Window* sdl_window_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
};

}  // namespace

std::expected<std::unique_ptr<SoftwarePresenter>, std::string> window_surface_presenter(SharedClockWindow window) {
    auto handle = window->window_handle();
    if (!handle) return std::unexpected(std::move(handle.error()));
    if (*handle == nullptr) return std::unexpected(std::string("the window has no native window to draw into"));
    SDL_Window* sdl_window = *handle;
    // This face is shown when no GPU can be used, so the frame buffer must not
    // be a texture of an accelerated renderer: SDL would make one (and may
    // recreate the window for it, which loses its full-screen placement).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_GetWindowSurface(sdl_window) == nullptr) return std::unexpected(std::string(SDL_GetError()));
    return std::make_unique<WindowSurfacePresenter>(std::move(window), sdl_window);
}

}  // namespace horavelle_core::renderer::message
