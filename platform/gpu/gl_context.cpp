// The OpenGL 3.3 core context that a device draws with, made through SDL.

#include "gpu_internal.hpp"

#include "horavelle_platform/leak_check.hpp"
#include "horavelle_platform/log.hpp"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>

namespace horavelle_platform::gpu {

namespace {
// Makes, holds and tears down the GL context. create_gl_context() sets SDL's attributes through
// prepare_sdl_gl_window(), takes the caller's window or makes a hidden 1x1 one, then creates the
// context, makes it current and reads its limits. The thread that does this becomes the owner:
// make_current() refuses other threads, and the destructor deletes neither context nor window from
// them. A failure comes back as text, and the half-made GlContext cleans up as its shared_ptr
// goes.
constexpr horavelle_platform::log::Target logger{"horavelle_platform::gpu"};

void GLAPIENTRY on_gl_message(GLenum, GLenum type, GLuint, GLenum severity, GLsizei, const GLchar* message,
                              const void*) {
    // An error passes at any severity, and a high-severity message passes whatever its type; the
    // rest is dropped.
    if (type == GL_DEBUG_TYPE_ERROR || severity == GL_DEBUG_SEVERITY_HIGH) {
        logger.warn("GL: {}", message);
    }
}
}  // namespace

// SDL reads these attributes when it makes a window and a context, so code that brings its own
// window calls this before SDL_CreateWindow and adds the returned flag to its window flags.
std::uint32_t prepare_sdl_gl_window() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 0);
    return SDL_WINDOW_OPENGL;
}

namespace detail {

bool GlContext::make_current() const {
    if (std::this_thread::get_id() != owner) return false;
    if (SDL_GL_GetCurrentContext() == context) return true;
    return SDL_GL_MakeCurrent(window, context) == 0;
}

GlContext::~GlContext() {
    if (std::this_thread::get_id() == owner) {
        // The context is unbound before it is deleted, and the window it was made on goes last.
        // keep_alive is a member, so it is let go only after this body has run.
        if (SDL_GL_GetCurrentContext() == context) SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(context);
        if (owns_window) SDL_DestroyWindow(window);
    } else {
        // A context may not be deleted from a thread it does not belong to; the
        // process is ending its use of it anyway (a worker held the last handle).
        logger.debug("GL context left to the process end: its last user was another thread");
    }
}

std::expected<std::shared_ptr<GlContext>, std::string> create_gl_context(SDL_Window* window,
                                                                          std::shared_ptr<const void> keep_alive) {
    auto ctx = std::make_shared<GlContext>();
    ctx->owner = std::this_thread::get_id();
    ctx->keep_alive = std::move(keep_alive);
    // Needed for a caller's window too: SDL_GL_CreateContext below reads the version and profile
    // from these attributes.
    const std::uint32_t flags = prepare_sdl_gl_window();
    if (window == nullptr) {
        {
            // SDL loads the driver's EGL or GLX for the first GL window.
            [[maybe_unused]] leak_check::IgnoredAllocations driver;
            window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1,
                                      flags | SDL_WINDOW_HIDDEN);
        }
        if (window == nullptr) {
            return std::unexpected(fmt::format("no window for an OpenGL context: {}", SDL_GetError()));
        }
        ctx->owns_window = true;
    } else if ((SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0) {
        return std::unexpected(std::string("the window was not made for OpenGL"));
    }
    ctx->window = window;
    {
        [[maybe_unused]] leak_check::IgnoredAllocations driver;
        ctx->context = SDL_GL_CreateContext(window);
    }
    if (ctx->context == nullptr) {
        // Copied before the window is destroyed, since further SDL calls may overwrite the error
        // text. Clearing window and owns_window then keeps the destructor from destroying the same
        // window again.
        std::string error = SDL_GetError();
        if (ctx->owns_window) SDL_DestroyWindow(window);
        ctx->window = nullptr;
        ctx->owns_window = false;
        return std::unexpected(fmt::format("no OpenGL 3.3 core context: {}", error));
    }
    if (!ctx->make_current()) {
        return std::unexpected(fmt::format("the OpenGL context cannot be made current: {}", SDL_GetError()));
    }
    // Epoxy asks the current context, hence make_current() first. The version is major * 10 +
    // minor, so 3.1 gives 31 and is refused, as is any OpenGL ES context.
    if (epoxy_gl_version() < 33 || epoxy_is_desktop_gl() == 0) {
        return std::unexpected(fmt::format("no OpenGL 3.3 core context: the driver offers version {}.{}",
                                           epoxy_gl_version() / 10, epoxy_gl_version() % 10));
    }
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    ctx->renderer = renderer != nullptr ? renderer : "";
    ctx->has_debug = epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_KHR_debug");
    GLint max_texture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture);
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    GLint alignment = 256;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
    // A texture may also be a render target, so the viewport bounds it as well: a texture limit of
    // 16384 with a viewport limit of 16384 x 8192 gives 8192.
    ctx->limits.max_texture_dimension_2d =
        static_cast<std::uint32_t>(std::max(1, std::min({max_texture, viewport[0], viewport[1]})));
    // At least 1, so that the value can serve as a divisor in offset checks.
    ctx->limits.min_uniform_buffer_offset_alignment = static_cast<std::uint32_t>(std::max(1, alignment));
    if (ctx->has_debug) {
        // Debug output starts switched off in a context that was not created as a debug context.
        glEnable(GL_DEBUG_OUTPUT);
        glDebugMessageCallback(on_gl_message, nullptr);
    }
    return ctx;
}

}  // namespace detail
}  // namespace horavelle_platform::gpu
