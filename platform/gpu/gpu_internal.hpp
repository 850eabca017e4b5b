#pragma once
// Private state behind the handles of horavelle_platform/gpu.hpp, shared by the
// front end (validation, bookkeeping) and the two back ends.

#include "horavelle_platform/gpu.hpp"
#include "horavelle_platform/gpu_recording.hpp"

#include <epoxy/gl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

typedef void* SDL_GLContext;

namespace horavelle_platform::gpu::detail {

// ------------------------------------------------------------------ GL context

// An OpenGL 3.3 core context on one window, used only on the thread that made it.
struct GlContext {
    SDL_Window* window = nullptr;
    bool owns_window = false;  // a hidden window made for the adapter probe
    std::shared_ptr<const void> keep_alive;
    SDL_GLContext context = nullptr;
    std::thread::id owner;
    bool has_debug = false;  // KHR_debug labels and groups
    std::string renderer;    // GL_RENDERER
    Limits limits;

    // Makes the context current on the calling (owner) thread; false when that fails.
    bool make_current() const;
    ~GlContext();
};

// Makes a context on `window`, or on a hidden 1 x 1 window of its own when
// `window` is null. Fails when no OpenGL 3.3 core context can be had.
std::expected<std::shared_ptr<GlContext>, std::string> create_gl_context(SDL_Window* window,
                                                                          std::shared_ptr<const void> keep_alive);

// ---------------------------------------------------------------- instance

struct InstanceImpl {
    BackendKind backend = BackendKind::Gl;
    RecordingOptions recording;
    std::unique_ptr<Recorder> recorder;  // recording back end only
    bool sdl_video = false;              // SDL's video subsystem started by us
    std::string video_error;             // why it could not be started
    ~InstanceImpl();
};

struct AdapterImpl {
    std::shared_ptr<InstanceImpl> instance;
    AdapterInfo info;
    Limits limits;
    std::shared_ptr<GlContext> gl;  // GL back end
};

// ------------------------------------------------------------------- device

enum class GlKind { Texture, Buffer, Sampler, Framebuffer, Program, Shader };

struct GlName {
    GlKind kind;
    GLuint name;
};

struct Realisable;

struct DeviceShared {
    std::shared_ptr<InstanceImpl> instance;
    BackendKind backend = BackendKind::Gl;
    Limits limits;
    std::thread::id owner;
    std::shared_ptr<GlContext> gl;
    Recorder* recorder = nullptr;

    std::mutex mutex;  // guards the lists below
    std::vector<std::weak_ptr<Realisable>> unrealised;
    std::vector<GlName> deletions;
    std::size_t deleted = 0;
    std::atomic<std::uint64_t> texel_bytes_uploaded{0};

    // Event-loop thread only.
    GLuint vertex_array = 0;

    // The GL storage of the last large texture released, kept until the
    // present after next: a texture of the same size made meanwhile (each
    // loading frame makes one of the window's size) is written into it, where
    // new storage would cost the driver an allocation it faults in page by
    // page. Event-loop thread only.
    struct SpareTexture {
        GLuint name = 0;
        std::uint32_t width = 0, height = 0;
        std::uint64_t kept_at = 0;  // `presents` when it was kept
    };
    SpareTexture spare_texture;
    std::uint64_t presents = 0;
    // The spare's name when it has this size (it is then no longer the spare), else 0.
    GLuint take_spare_texture(std::uint32_t width, std::uint32_t height);
    // Keeps a released texture as the spare; false when it is too small to be
    // worth keeping or GL cannot be called here.
    bool keep_spare_texture(GLuint name, std::uint32_t width, std::uint32_t height);
    // After each present: a spare that nobody took since the present before goes.
    void presented();

    bool on_owner_thread() const { return std::this_thread::get_id() == owner; }
    // Whether GL may be called now: owner thread and the context made current.
    bool gl_ready() const;
    // A GL name whose object is gone: deleted at once where GL may be called,
    // otherwise queued for the next submit or flush.
    void release(GlName name);
    // Event-loop thread: deletes every queued name.
    void delete_queued();
    // Notes an event when recording.
    void record(EventKind kind, std::string label, std::string text, std::vector<std::uint8_t> data = {}) const;

    ~DeviceShared();
};

// An object whose GL side is made on the event-loop thread when first needed.
struct Realisable {
    std::shared_ptr<DeviceShared> device;
    std::mutex mutex;
    virtual ~Realisable() = default;
    // Event-loop thread with the context current.
    virtual void realise() = 0;
    virtual bool is_realised() = 0;
};

// ----------------------------------------------------------------- resources

struct PendingTextureWrite {
    std::uint32_t x, y, width, height;
    std::vector<std::uint8_t> texels;  // tightly packed rows
};

struct TextureImpl : Realisable {
    TextureDescriptor desc;
    bool surface = false;  // the surface's frame: the default framebuffer
    GLuint name = 0;
    GLuint framebuffer = 0;
    std::vector<std::uint8_t> contents;            // before realisation: all texels (empty: zeros)
    std::vector<PendingTextureWrite> pending;      // after realisation, written on another thread
    void realise() override;
    // Event-loop thread: realises the texture with `texels` as its whole first
    // content (rows `row_length` texels apart), so that it is uploaded once;
    // false when it was realised already.
    bool realise_with(const std::uint8_t* texels, std::uint32_t row_length);
    void allocate(const std::uint8_t* texels, std::uint32_t row_length);
    bool is_realised() override {
        std::lock_guard lock(mutex);
        return name != 0;
    }
    ~TextureImpl() override;
};

struct TextureViewImpl {
    std::string label;
    std::shared_ptr<TextureImpl> texture;
};

struct SamplerImpl : Realisable {
    SamplerDescriptor desc;
    GLuint name = 0;
    void realise() override;
    bool is_realised() override {
        std::lock_guard lock(mutex);
        return name != 0;
    }
    ~SamplerImpl() override;
};

struct PendingBufferWrite {
    std::uint64_t offset;
    std::vector<std::uint8_t> bytes;
};

struct BufferImpl : Realisable {
    BufferDescriptor desc;
    GLuint name = 0;
    std::vector<std::uint8_t> contents;       // before realisation: all bytes
    std::vector<PendingBufferWrite> pending;  // after realisation, written on another thread
    void realise() override;
    bool is_realised() override {
        std::lock_guard lock(mutex);
        return name != 0;
    }
    ~BufferImpl() override;
};

struct BindGroupLayoutImpl {
    BindGroupLayoutDescriptor desc;
    const BindGroupLayoutEntry* find(std::uint32_t binding) const;
};

struct BindGroupImpl {
    std::string label;
    std::shared_ptr<BindGroupLayoutImpl> layout;
    std::vector<BindGroupEntry> entries;
    const BindingResource* find(std::uint32_t binding) const;
    // Bindings with a dynamic offset, in binding order.
    std::vector<std::uint32_t> dynamic_bindings;
};

struct PipelineLayoutImpl {
    std::string label;
    std::vector<std::shared_ptr<BindGroupLayoutImpl>> groups;
};

struct ShaderModuleImpl {
    std::shared_ptr<DeviceShared> device;
    ShaderModuleDescriptor desc;
    GLuint vertex_shader = 0;
    GLuint fragment_shader = 0;
    ~ShaderModuleImpl();
};

struct PipelineTexture {
    std::uint32_t group, binding;
    std::optional<std::uint32_t> sampler_binding;
    GLint unit;
};
struct PipelineBlock {
    std::uint32_t group, binding;
    GLuint point;
};

struct RenderPipelineImpl {
    std::shared_ptr<DeviceShared> device;
    RenderPipelineDescriptor desc;
    std::shared_ptr<PipelineLayoutImpl> layout;
    GLuint program = 0;
    std::vector<PipelineTexture> textures;
    std::vector<PipelineBlock> blocks;
    ~RenderPipelineImpl();
};

// ------------------------------------------------------------------ commands

struct CmdBeginPass {
    std::string label;
    RenderPassColorAttachment attachment;
};
struct CmdSetPipeline {
    RenderPipeline pipeline;
};
struct CmdSetVertexBuffer {
    std::uint32_t slot;
    Buffer buffer;
    std::uint64_t offset, size;
};
struct CmdSetIndexBuffer {
    Buffer buffer;
    IndexFormat format;
    std::uint64_t offset, size;
};
struct CmdSetBindGroup {
    std::uint32_t index;
    BindGroup group;
    std::vector<std::uint32_t> offsets;
};
struct CmdDraw {
    std::uint32_t vertex_count, instance_count, first_vertex, first_instance;
};
struct CmdDrawIndexed {
    std::uint32_t index_count, instance_count, first_index;
    std::int32_t base_vertex;
    std::uint32_t first_instance;
};
struct CmdEndPass {};

using Command = std::variant<CmdBeginPass, CmdSetPipeline, CmdSetVertexBuffer, CmdSetIndexBuffer, CmdSetBindGroup,
                             CmdDraw, CmdDrawIndexed, CmdEndPass>;

struct CommandList {
    std::shared_ptr<DeviceShared> device;
    std::string label;
    std::vector<Command> commands;
    bool in_pass = false;
    bool finished = false;
    std::vector<std::string> errors;  // encoding errors: the list is not carried out
};

// One-line summary of a command, as the recording back end notes it.
std::string describe(const Command& command);
EventKind event_kind(const Command& command);
std::string label_of(const Command& command);

// ------------------------------------------------------------------ surface

struct SurfaceImpl {
    std::shared_ptr<InstanceImpl> instance;
    SDL_Window* window = nullptr;
    std::shared_ptr<const void> keep_alive;
    std::optional<SurfaceConfiguration> config;
    std::shared_ptr<DeviceShared> device;  // the configuring device
    std::shared_ptr<TextureImpl> frame;    // the acquired frame, until presented
    bool capture = false;
    std::optional<Image> captured;
};

// ------------------------------------------------------------- GL back end

// Event-loop thread, context current.
void gl_execute(DeviceShared& device, const CommandList& list);
std::expected<Image, std::string> gl_read_back(DeviceShared& device, TextureImpl& target);
std::expected<void, std::string> gl_compile_module(ShaderModuleImpl& module);
std::expected<void, std::string> gl_link_pipeline(RenderPipelineImpl& pipeline);
void gl_label(const DeviceShared& device, GLenum kind, GLuint name, const std::string& label);

// Checked sizes.
std::uint64_t texel_bytes(std::uint32_t width, std::uint32_t height);

}  // namespace horavelle_platform::gpu::detail
