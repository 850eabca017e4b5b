// Instance and adapter: back-end choice, the adapter request (with or without a
// surface) and the device request.

#include "gpu_internal.hpp"

#include <SDL.h>
#include <fmt/format.h>

namespace horavelle_platform::gpu {

namespace detail {

// Builds the chain from instance to surface, adapter and device, branching at each step on the
// back end chosen in create. The recording back end answers from settings stored in the instance;
// the OpenGL one starts SDL video, then makes a context, then a vertex array. Failures travel back
// as text in std::expected. The destructor gives back the SDL video reference only if create
// obtained one, because SDL counts these and an extra quit would take video from another user.
InstanceImpl::~InstanceImpl() {
    if (sdl_video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

namespace {

// Case-sensitive substring search, so "llvmpipe (LLVM 15)" gives Cpu. Anything unlisted gives
// Other, since the renderer text does not reliably tell integrated from discrete hardware.
DeviceType guess_device_type(std::string_view renderer) {
    for (std::string_view software : {"llvmpipe", "softpipe", "swrast", "SwiftShader", "Software Rasterizer"}) {
        if (renderer.find(software) != std::string_view::npos) return DeviceType::Cpu;
    }
    return DeviceType::Other;
}

}  // namespace
}  // namespace detail

std::expected<Instance, std::string> Instance::create(const InstanceDescriptor& descriptor) {
    auto impl = std::make_shared<detail::InstanceImpl>();
    impl->backend = descriptor.backend;
    impl->recording = descriptor.recording;
    if (descriptor.backend == BackendKind::Recording) {
        impl->recorder = std::make_unique<Recorder>();
    } else {
        // Without video (no display) there is no adapter: that shows when one is
        // asked for, as for any other machine without OpenGL.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            // Set only on success, so that the destructor's quit is matched by exactly one init.
            impl->sdl_video = true;
        } else {
            // Copied at once because later SDL calls can overwrite the message; request_adapter
            // returns this text.
            impl->video_error = fmt::format("no video subsystem: {}", SDL_GetError());
        }
    }
    Instance instance;
    instance.impl_ = std::move(impl);
    return instance;
}

BackendKind Instance::backend() const { return impl_->backend; }

// Null under OpenGL. The pointer is borrowed from the instance state and must not outlive it.
Recorder* Instance::recorder() const { return impl_->recorder.get(); }

std::expected<Surface, std::string> Instance::create_surface(const SurfaceTarget& target) const {
    auto impl = std::make_shared<detail::SurfaceImpl>();
    impl->instance = impl_;
    if (impl_->backend == BackendKind::Recording) {
        // The size lives in the instance's one recorder, so a second surface replaces the size
        // given by the first.
        impl_->recorder->set_surface_size(target.width, target.height);
    } else {
        if (target.window == nullptr) return std::unexpected(std::string("no window to draw into"));
        // SDL needs this flag on a window before a context can be made for it, so the mismatch is
        // reported here rather than at the adapter request.
        if ((SDL_GetWindowFlags(target.window) & SDL_WINDOW_OPENGL) == 0) {
            return std::unexpected(std::string("the window was not made for OpenGL"));
        }
        impl->window = target.window;
        impl->keep_alive = target.keep_alive;
    }
    Surface surface;
    surface.impl_ = std::move(impl);
    return surface;
}

std::expected<Adapter, std::string> Instance::request_adapter(const RequestAdapterOptions& options) const {
    auto impl = std::make_shared<detail::AdapterImpl>();
    impl->instance = impl_;
    if (impl_->backend == BackendKind::Recording) {
        if (!impl_->recording.has_adapter) return std::unexpected(std::string("no adapter"));
        impl->info = {impl_->recording.adapter_name, BackendKind::Recording, DeviceType::Other};
        impl->limits.max_texture_dimension_2d = impl_->recording.max_texture_dimension_2d;
    } else {
        if (!impl_->sdl_video) return std::unexpected(impl_->video_error);
        SDL_Window* window = nullptr;
        std::shared_ptr<const void> keep_alive;
        // Covers both a null pointer and an empty surface; in either case the window stays null
        // and the context is requested without one.
        if (options.compatible_surface != nullptr && *options.compatible_surface) {
            window = options.compatible_surface->impl_->window;
            keep_alive = options.compatible_surface->impl_->keep_alive;
        }
        auto gl = detail::create_gl_context(window, std::move(keep_alive));
        if (!gl) return std::unexpected(gl.error());
        impl->gl = std::move(*gl);
        // Must follow the move above, since the name, the type guess and the limits are all read
        // through impl->gl.
        impl->info = {impl->gl->renderer, BackendKind::Gl, detail::guess_device_type(impl->gl->renderer)};
        impl->limits = impl->gl->limits;
    }
    Adapter adapter;
    adapter.impl_ = std::move(impl);
    return adapter;
}

const AdapterInfo& Adapter::info() const { return impl_->info; }

const Limits& Adapter::limits() const { return impl_->limits; }

std::expected<DeviceAndQueue, std::string> Adapter::request_device(const DeviceDescriptor&) const {
    auto shared = std::make_shared<detail::DeviceShared>();
    shared->instance = impl_->instance;
    shared->backend = impl_->info.backend;
    shared->limits = impl_->limits;
    shared->owner = std::this_thread::get_id();
    if (shared->backend == BackendKind::Recording) {
        if (impl_->instance->recording.device_request_fails) {
            return std::unexpected(std::string("the device request was refused"));
        }
        shared->recorder = impl_->instance->recorder.get();
    } else {
        // An OpenGL context can be current on only one thread at a time, so the device has to be
        // made where the context already belongs.
        if (impl_->gl->owner != shared->owner) {
            return std::unexpected(std::string("the device must be requested on the thread that found the adapter"));
        }
        if (!impl_->gl->make_current()) {
            return std::unexpected(fmt::format("the OpenGL context cannot be made current: {}", SDL_GetError()));
        }
        shared->gl = impl_->gl;
        // Core profiles refuse vertex attribute setup and draws with no vertex array bound; this
        // one is made once and bound for the device.
        glGenVertexArrays(1, &shared->vertex_array);
        glBindVertexArray(shared->vertex_array);
    }
    DeviceAndQueue result;
    // Device and queue share one state object. The copy comes before the move; the other way round
    // would leave the device empty.
    result.device.shared_ = shared;
    result.queue.shared_ = std::move(shared);
    return result;
}

}  // namespace horavelle_platform::gpu
