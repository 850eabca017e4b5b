#pragma once
// Test helper: a GL device drawing into a small hidden window, and texels of
// the pictures read back from it.

#include "horavelle_platform/gpu.hpp"
#include "horavelle_platform/leak_check.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace horavelle_test {

// A GL device that draws into a hidden window of `width` x `height`. When
// anything on the way fails, `error` says what and ok() is false.
class GlTarget {
public:
    // Picks the surface's format from those it offers.
    using FormatChoice = std::optional<horavelle_platform::gpu::TextureFormat> (*)(
        std::span<const horavelle_platform::gpu::TextureFormat>);

    // Without `choose_format`, the surface gets the last format it offers.
    explicit GlTarget(std::uint32_t width = 16, std::uint32_t height = 16, FormatChoice choose_format = nullptr)
        : width(width), height(height) {
        namespace gpu = horavelle_platform::gpu;
        auto made = gpu::Instance::create({});
        if (!made) {
            error = made.error();
            return;
        }
        instance = *made;
        {
            // SDL loads Mesa's EGL for the first GL window, which keeps blocks for good.
            horavelle_platform::leak_check::IgnoredAllocations ignored;
            window = SDL_CreateWindow("test", 0, 0, static_cast<int>(width), static_cast<int>(height),
                                      gpu::prepare_sdl_gl_window() | SDL_WINDOW_HIDDEN);
        }
        if (window == nullptr) {
            error = SDL_GetError();
            return;
        }
        auto made_surface = instance.create_surface({window, nullptr, 0, 0});
        if (!made_surface) {
            error = made_surface.error();
            return;
        }
        surface = *made_surface;
        auto made_adapter = instance.request_adapter({&surface});
        if (!made_adapter) {
            error = made_adapter.error();
            return;
        }
        adapter = *made_adapter;
        auto dq = adapter.request_device({});
        if (!dq) {
            error = dq.error();
            return;
        }
        device = dq->device;
        queue = dq->queue;
        const auto caps = surface.capabilities(adapter);
        const auto chosen =
            choose_format != nullptr ? choose_format(caps.formats)
            : caps.formats.empty()   ? std::nullopt
                                     : std::optional(caps.formats.back());
        if (!chosen) {
            error = "the surface offers no usable format";
            return;
        }
        format = *chosen;
        auto configured = surface.configure(device, {gpu::TextureUsage::RenderAttachment, format, width, height,
                                                     caps.present_modes.front(), 2, caps.alpha_modes.front()});
        if (!configured) error = configured.error();
    }
    GlTarget(const GlTarget&) = delete;
    GlTarget& operator=(const GlTarget&) = delete;
    ~GlTarget() {
        device = {};
        queue = {};
        surface = {};
        adapter = {};
        instance = {};
        if (window != nullptr) SDL_DestroyWindow(window);
    }

    bool ok() const { return error.empty(); }

    std::uint32_t width, height;
    std::string error;
    horavelle_platform::gpu::Instance instance;
    SDL_Window* window = nullptr;
    horavelle_platform::gpu::Surface surface;
    horavelle_platform::gpu::Adapter adapter;
    horavelle_platform::gpu::Device device;
    horavelle_platform::gpu::Queue queue;
    horavelle_platform::gpu::TextureFormat format = horavelle_platform::gpu::TextureFormat::Rgba8Unorm;
};

// Texel (x, y) of a read-back image as R, G, B, A; rows from the top.
inline std::array<int, 4> texel(const horavelle_platform::gpu::Image& image, std::uint32_t x, std::uint32_t y) {
    const auto* p = image.rgba.data() + (std::size_t{y} * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace horavelle_test

// Skips the test where no OpenGL 3.3 core context can be made.
#define REQUIRE_GL(target) \
    if (!(target).ok()) GTEST_SKIP() << "no OpenGL 3.3 core context here: " << (target).error
