// Surface: the window's frames, their configuration and presentation.

#include "gpu_internal.hpp"

#include <SDL.h>
#include <fmt/format.h>

namespace horavelle_platform::gpu {

using namespace detail;

// Configures a window's surface, hands out its frames and presents them, for both the recording
// and the OpenGL back ends. configure must succeed first: it stores the configuration and the
// device's shared state, and current_texture refuses to work without both. current_texture then
// wraps the frame in a texture marked as the surface's, and the SurfaceTexture it returns shares
// the surface's state so that present can swap the window and let the frame go. Failures come back
// as error strings.
SurfaceCapabilities Surface::capabilities(const Adapter& adapter) const {
    SurfaceCapabilities caps;
    caps.present_modes = {PresentMode::Fifo, PresentMode::Immediate};
    caps.alpha_modes = {CompositeAlphaMode::Opaque};
    if (impl_->instance->backend == BackendKind::Recording) {
        caps.formats = impl_->instance->recording.surface_formats;
        return caps;
    }
    caps.formats = {TextureFormat::Rgba8Unorm};
    const auto& gl = adapter.impl_->gl;
    // The framebuffer query answers for the current context, so it runs only when the adapter's
    // context belongs to this window and can be made current. Otherwise the list stays at
    // Rgba8Unorm alone.
    if (gl && gl->window == impl_->window && gl->make_current()) {
        // An sRGB-capable window framebuffer is listed as such, before its
        // linear twin; GL_FRAMEBUFFER_SRGB stays off, so either stores plain values.
        GLint encoding = GL_LINEAR;
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_BACK_LEFT,
                                              GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING, &encoding);
        if (encoding == GL_SRGB) caps.formats = {TextureFormat::Rgba8UnormSrgb, TextureFormat::Rgba8Unorm};
    }
    return caps;
}

std::expected<void, std::string> Surface::configure(const Device& device, const SurfaceConfiguration& config) const {
    const std::uint32_t max = device.limits().max_texture_dimension_2d;
    // Every check comes before anything is stored, so a refused call leaves the earlier
    // configuration in force. With a limit of 4096, 4096x1 passes this one, while 0x4 and 4097x4
    // fail.
    if (config.width == 0 || config.height == 0 || config.width > max || config.height > max) {
        return std::unexpected(fmt::format("a surface of {}x{} cannot be configured: each side must be 1 to {}",
                                           config.width, config.height, max));
    }
    if ((config.usage & TextureUsage::RenderAttachment) == 0) {
        return std::unexpected(std::string("a surface must be usable as a render attachment"));
    }
    auto& shared = *device.shared_;
    if (shared.backend == BackendKind::Gl) {
        if (!shared.gl_ready()) return std::unexpected(std::string("the surface can only be configured on the device's thread"));
        if (shared.gl->window != impl_->window) {
            return std::unexpected(std::string("the device draws into another window"));
        }
        // The interval applies to the current context, hence the thread and window checks first. 1
        // waits for the display's refresh, 0 swaps at once.
        SDL_GL_SetSwapInterval(config.present_mode == PresentMode::Fifo ? 1 : 0);
    }
    shared.record(EventKind::ConfigureSurface, {},
                  fmt::format("configure_surface {}x{} {} {} {}", config.width, config.height,
                              debug_name(config.format), debug_name(config.present_mode),
                              debug_name(config.alpha_mode)));
    impl_->config = config;
    impl_->device = device.shared_;
    return {};
}

std::expected<SurfaceTexture, std::string> Surface::current_texture() const {
    if (!impl_->config || !impl_->device) return std::unexpected(std::string("the surface is not configured"));
    const auto& config = *impl_->config;
    auto& shared = *impl_->device;
    // Failures from here on are logged as well as returned. The check above cannot log, as there
    // may be no device yet.
    const auto fail = [&](std::string message) -> std::expected<SurfaceTexture, std::string> {
        shared.record(EventKind::AcquireFrame, {}, fmt::format("acquire_frame failed: {}", message));
        return std::unexpected(std::move(message));
    };
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (shared.backend == BackendKind::Recording) {
        if (!shared.recorder->frames_available()) return fail("no frame available");
        width = shared.recorder->surface_width();
        height = shared.recorder->surface_height();
    } else {
        if (!shared.gl_ready()) return fail("frames can only be had on the device's thread");
        if ((SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_MINIMIZED) != 0) return fail("the window is minimised");
        int w = 0;
        int h = 0;
        // This size is in pixels, which on a high-density display can be larger than the window's
        // nominal size.
        SDL_GL_GetDrawableSize(impl_->window, &w, &h);
        width = static_cast<std::uint32_t>(w);
        height = static_cast<std::uint32_t>(h);
    }
    // After a resize the caller must configure again: a surface set to 800x600 gives no frame once
    // the window is 1024x768.
    if (width != config.width || height != config.height) {
        return fail(fmt::format("the surface is outdated: the window is {}x{}, the configuration {}x{}", width, height,
                                config.width, config.height));
    }
    auto texture = std::make_shared<TextureImpl>();
    texture->device = impl_->device;
    texture->surface = true;
    texture->desc = {"Surface Texture", config.width, config.height, 1, 1, 1, config.format, config.usage};
    // The surface holds the frame too, so that present can read it back. This must come before
    // texture is moved from below.
    impl_->frame = texture;
    shared.record(EventKind::AcquireFrame, {}, fmt::format("acquire_frame {}x{}", config.width, config.height));
    SurfaceTexture frame;
    frame.texture.impl_ = std::move(texture);
    frame.surface_ = impl_;
    return frame;
}

// Letting go of surface_ at the end makes a second call on the same object return at once.
void SurfaceTexture::present() {
    if (!surface_ || !surface_->device) return;
    auto& shared = *surface_->device;
    shared.record(EventKind::Present, {}, "present");
    if (shared.backend == BackendKind::Gl && shared.gl_ready()) {
        // The read comes before the swap, after which the back buffer's contents are undefined. If
        // it fails, the earlier captured image stays.
        if (surface_->capture && surface_->frame) {
            if (auto image = gl_read_back(shared, *surface_->frame)) surface_->captured = std::move(*image);
        }
        SDL_GL_SwapWindow(surface_->window);
        shared.presented();
    }
    surface_->frame.reset();
    surface_.reset();
}

void Surface::set_capture_presented(bool capture) const { impl_->capture = capture; }

// Turning capture off does not clear this: the last captured image stays available.
std::optional<Image> Surface::last_presented() const { return impl_->captured; }

}  // namespace horavelle_platform::gpu
