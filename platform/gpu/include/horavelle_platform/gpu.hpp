#pragma once
// A thin GPU layer with WebGPU-like objects over OpenGL 3.3 core (libepoxy as
// loader, SDL2 for the window and the GL context), plus a recording back end
// that draws nothing and only notes what was asked of it.
//
// Objects
// -------
// Every object (Instance, Adapter, Device, Queue, Surface, Texture, TextureView,
// Sampler, Buffer, BindGroupLayout, BindGroup, PipelineLayout, ShaderModule,
// RenderPipeline, CommandBuffer) is a cheap, copyable, reference-counted handle:
// copies share one object, the object lives while any handle or any object that
// uses it (a bind group holds its views, samplers, buffers and layout; a pipeline
// its layout; a recorded command buffer everything it names) lives. A
// default-constructed handle is empty; `explicit operator bool` tells.
//
// Order of use, as in WebGPU:
//     auto instance = Instance::create({});                       // GL back end
//     auto surface  = instance.create_surface({.window = sdl_window});
//     auto adapter  = instance.request_adapter({.compatible_surface = &*surface});
//     auto [device, queue] = *adapter->request_device({});
//     auto caps = surface->capabilities(*adapter);
//     surface->configure(device, {...});
//     auto frame = surface->current_texture();      // per frame
//     auto encoder = device.create_command_encoder("Frame Encoder");
//     { auto pass = encoder.begin_render_pass({...}); pass.set_pipeline(p); ... }
//     queue.submit(encoder.finish());
//     frame->present();
//
// Failures are values: every call that can fail returns
// std::expected<T, std::string> with a readable message; GL is never asked to do
// what it would refuse (a texture or surface side of 0 or above the device's
// `max_texture_dimension_2d`, a write outside a buffer or texture, ...).
//
// Threads (GL back end)
// ---------------------
// The GL context belongs to the thread that requested the device (the event-loop
// thread); GL is only ever called there, with the context made current first.
// From any other thread one may create textures, buffers, samplers, bind group
// layouts, bind groups and pipeline layouts, write buffers and textures through
// the queue, and drop any object: none of that calls GL. An object keeps its
// contents in memory until the event-loop thread realises it, on first use (a
// submit that names it, a queue write there) or at `Queue::flush()`, which
// realises everything made elsewhere and is meant for the hand-over of worker
// results. The GL names of objects dropped on other threads are put on a list
// that the event-loop thread deletes at its next submit or flush.
// Shader modules, render pipelines, command encoding with submission and the
// surface are for the event-loop thread only (shader modules and pipelines are
// compiled at creation and fail with a message on another thread).
//
// Conventions of the GL back end
// ------------------------------
// - Texture rows are uploaded top row first and sampled with (0, 0) at the
//   top-left texel, as in WebGPU. Clip space is y-up; front faces are chosen in
//   clip space as in WebGPU.
// - A texture used as a render target holds its rows in GL's order (bottom row
//   first); reading it with texelFetch at gl_FragCoord.xy (default lower-left
//   origin) in a pass of the same size gives back the texel drawn at that
//   pixel. `Device::read_back` returns rows top first for both the surface and
//   render-target textures.
// - Shaders are GLSL 3.30 core. A module lists its sampler2D uniforms with the
//   (group, binding) of their texture and, optionally, of their sampler, and its
//   uniform blocks with their (group, binding); the layer assigns texture units
//   and block binding points itself. A texture without a sampler binding uses
//   nearest filtering (meant for texelFetch).
// - Only one colour attachment, one mip level, one layer and one sample are
//   supported; a draw with a first instance other than 0 is refused.
// - Labels become GL debug labels (KHR_debug) where the driver has them; render
//   passes and command buffers become debug groups.
//
// The recording back end
// ----------------------
// Made with `InstanceDescriptor{.backend = BackendKind::Recording}`. It accepts the
// same calls, validates them the same way, draws nothing, and appends one
// `RecordedEvent` per creation, write, pass command, submit, surface
// configuration, acquisition and presentation to its `Recorder` (see
// gpu_recording.hpp), so that tests can check which objects, labels, sizes and
// passes were asked for and in which order, without GL.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

struct SDL_Window;

namespace horavelle_platform::gpu {

namespace detail {
struct InstanceImpl;
struct AdapterImpl;
struct DeviceShared;
struct SurfaceImpl;
struct TextureImpl;
struct TextureViewImpl;
struct SamplerImpl;
struct BufferImpl;
struct BindGroupLayoutImpl;
struct BindGroupImpl;
struct PipelineLayoutImpl;
struct ShaderModuleImpl;
struct RenderPipelineImpl;
struct CommandList;
}  // namespace detail

class Recorder;
class Surface;
class Device;

// ---------------------------------------------------------------- enumerations

enum class BackendKind { Gl, Recording };
// "Gl", "Recording".
std::string_view debug_name(BackendKind backend);

enum class DeviceType { Other, IntegratedGpu, DiscreteGpu, VirtualGpu, Cpu };
// "Other", "IntegratedGpu", "DiscreteGpu", "VirtualGpu", "Cpu".
std::string_view debug_name(DeviceType type);

// 8-bit RGBA formats; the layer stores and blends every one of them as plain
// 8-bit values (an sRGB format is listed by the surface but never converts).
enum class TextureFormat { Rgba8Unorm, Rgba8UnormSrgb, Bgra8Unorm, Bgra8UnormSrgb };
// "Rgba8Unorm", "Rgba8UnormSrgb", "Bgra8Unorm", "Bgra8UnormSrgb".
std::string_view debug_name(TextureFormat format);
bool is_srgb(TextureFormat format);

enum class PresentMode { Fifo, Immediate };
std::string_view debug_name(PresentMode mode);
enum class CompositeAlphaMode { Opaque };
std::string_view debug_name(CompositeAlphaMode mode);

// Usage bits (combine with |).
namespace TextureUsage {
inline constexpr std::uint32_t CopySrc = 1u << 0;
inline constexpr std::uint32_t CopyDst = 1u << 1;
inline constexpr std::uint32_t TextureBinding = 1u << 2;
inline constexpr std::uint32_t RenderAttachment = 1u << 4;
}  // namespace TextureUsage
namespace BufferUsage {
inline constexpr std::uint32_t CopySrc = 1u << 2;
inline constexpr std::uint32_t CopyDst = 1u << 3;
inline constexpr std::uint32_t Index = 1u << 4;
inline constexpr std::uint32_t Vertex = 1u << 5;
inline constexpr std::uint32_t Uniform = 1u << 6;
}  // namespace BufferUsage
namespace ShaderStage {
inline constexpr std::uint32_t Vertex = 1u << 0;
inline constexpr std::uint32_t Fragment = 1u << 1;
}  // namespace ShaderStage
namespace ColorWrites {
inline constexpr std::uint32_t Red = 1, Green = 2, Blue = 4, Alpha = 8, All = 15;
}

// ------------------------------------------------------------------ descriptors

struct Limits {
    std::uint32_t max_texture_dimension_2d = 8192;
    std::uint32_t min_uniform_buffer_offset_alignment = 256;
};

struct TextureDescriptor {
    std::string label;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t depth_or_array_layers = 1;  // only 1
    std::uint32_t mip_level_count = 1;        // only 1
    std::uint32_t sample_count = 1;           // only 1
    TextureFormat format = TextureFormat::Rgba8Unorm;
    std::uint32_t usage = 0;                  // TextureUsage bits
};

enum class AddressMode { ClampToEdge, Repeat, MirrorRepeat };
enum class FilterMode { Nearest, Linear };

struct SamplerDescriptor {
    std::string label;
    AddressMode address_mode_u = AddressMode::ClampToEdge;
    AddressMode address_mode_v = AddressMode::ClampToEdge;
    AddressMode address_mode_w = AddressMode::ClampToEdge;
    FilterMode mag_filter = FilterMode::Nearest;
    FilterMode min_filter = FilterMode::Nearest;
    FilterMode mipmap_filter = FilterMode::Nearest;
    float lod_min_clamp = 0.0f;
    float lod_max_clamp = 32.0f;
    std::uint16_t anisotropy_clamp = 1;
};

struct BufferDescriptor {
    std::string label;
    std::uint64_t size = 0;  // a multiple of 4
    std::uint32_t usage = 0; // BufferUsage bits
};

// A buffer made with its first contents (their size, padded to 4, is the size).
struct BufferInitDescriptor {
    std::string label;
    std::span<const std::uint8_t> contents;
    std::uint32_t usage = 0;
};

enum class TextureSampleType { Float, UnfilterableFloat };
struct TextureBindingLayout {
    TextureSampleType sample_type = TextureSampleType::Float;
    bool multisampled = false;
    bool operator==(const TextureBindingLayout&) const = default;
};
enum class SamplerBindingType { Filtering, NonFiltering };
struct SamplerBindingLayout {
    SamplerBindingType type = SamplerBindingType::Filtering;
    bool operator==(const SamplerBindingLayout&) const = default;
};
struct UniformBufferBindingLayout {
    bool has_dynamic_offset = false;
    std::uint64_t min_binding_size = 0;  // 0: no minimum
    bool operator==(const UniformBufferBindingLayout&) const = default;
};
using BindingType = std::variant<TextureBindingLayout, SamplerBindingLayout, UniformBufferBindingLayout>;

struct BindGroupLayoutEntry {
    std::uint32_t binding = 0;
    std::uint32_t visibility = 0;  // ShaderStage bits
    BindingType type;
    bool operator==(const BindGroupLayoutEntry&) const = default;
};
struct BindGroupLayoutDescriptor {
    std::string label;
    std::vector<BindGroupLayoutEntry> entries;
};

struct Color {
    double r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Color&) const = default;
};

enum class VertexFormat { Float32x2, Float32x3, Float32x4 };
enum class VertexStepMode { Vertex, Instance };
struct VertexAttribute {
    VertexFormat format = VertexFormat::Float32x3;
    std::uint64_t offset = 0;
    std::uint32_t shader_location = 0;
};
struct VertexBufferLayout {
    std::uint64_t array_stride = 0;
    VertexStepMode step_mode = VertexStepMode::Vertex;
    std::vector<VertexAttribute> attributes;
};

enum class BlendFactor { Zero, One, SrcAlpha, OneMinusSrcAlpha, DstAlpha, OneMinusDstAlpha };
enum class BlendOperation { Add, Subtract, ReverseSubtract, Min, Max };
struct BlendComponent {
    BlendFactor src_factor = BlendFactor::One;
    BlendFactor dst_factor = BlendFactor::Zero;
    BlendOperation operation = BlendOperation::Add;
};
struct BlendState {
    BlendComponent color;
    BlendComponent alpha;
    // one / one-minus-source-alpha, added, for colour and alpha alike: the blend
    // of colours premultiplied by alpha.
    static BlendState premultiplied_alpha() {
        BlendComponent c{BlendFactor::One, BlendFactor::OneMinusSrcAlpha, BlendOperation::Add};
        return {c, c};
    }
};
struct ColorTargetState {
    TextureFormat format = TextureFormat::Rgba8Unorm;
    std::optional<BlendState> blend;
    std::uint32_t write_mask = ColorWrites::All;
};

enum class PrimitiveTopology { TriangleList };
enum class FrontFace { Ccw, Cw };
enum class CullMode { None, Front, Back };
struct PrimitiveState {
    PrimitiveTopology topology = PrimitiveTopology::TriangleList;
    FrontFace front_face = FrontFace::Ccw;
    CullMode cull_mode = CullMode::None;
};

// A GLSL sampler2D uniform and the bindings it draws from.
struct ShaderTextureBinding {
    std::string name;                              // the uniform's name in the GLSL text
    std::uint32_t group = 0;
    std::uint32_t binding = 0;                     // the texture view's binding
    std::optional<std::uint32_t> sampler_binding;  // the sampler's binding (same group)
};
// A GLSL uniform block and the buffer binding it reads.
struct ShaderUniformBlock {
    std::string name;  // the block's name in the GLSL text
    std::uint32_t group = 0;
    std::uint32_t binding = 0;
};
struct ShaderModuleDescriptor {
    std::string label;
    std::string vertex_source;    // GLSL 3.30 core, entry point `vertex_entry_point`
    std::string fragment_source;  // GLSL 3.30 core, entry point `fragment_entry_point`
    std::string vertex_entry_point = "vs_main";
    std::string fragment_entry_point = "fs_main";
    std::vector<ShaderTextureBinding> textures;
    std::vector<ShaderUniformBlock> uniform_blocks;
};

// ---------------------------------------------------------------- resources

class BindGroupLayout {
public:
    BindGroupLayout() = default;
    explicit operator bool() const { return impl_ != nullptr; }
    const std::string& label() const;
    const std::vector<BindGroupLayoutEntry>& entries() const;
    std::shared_ptr<detail::BindGroupLayoutImpl> impl_;
};

class Texture;

class TextureView {
public:
    TextureView() = default;
    explicit operator bool() const { return impl_ != nullptr; }
    const std::string& label() const;
    Texture texture() const;
    std::shared_ptr<detail::TextureViewImpl> impl_;
};

class Texture {
public:
    Texture() = default;
    explicit operator bool() const { return impl_ != nullptr; }
    const std::string& label() const;
    std::uint32_t width() const;
    std::uint32_t height() const;
    TextureFormat format() const;
    std::uint32_t usage() const;
    bool is_surface_texture() const;
    // The default view (all of the texture); the label is the view's own.
    TextureView create_view(std::string label = {}) const;
    std::shared_ptr<detail::TextureImpl> impl_;
};

class Sampler {
public:
    Sampler() = default;
    explicit operator bool() const { return impl_ != nullptr; }
    const std::string& label() const;
    std::shared_ptr<detail::SamplerImpl> impl_;
};

class Buffer {
public:
    Buffer() = default;
    explicit operator bool() const { return impl_ != nullptr; }
    const std::string& label() const;
    std::uint64_t size() const;
    std::uint32_t usage() const;
    std::shared_ptr<detail::BufferImpl> impl_;
};

// A range of a buffer; no size means up to the buffer's end.
struct BufferBinding {
    Buffer buffer;
    std::uint64_t offset = 0;
    std::optional<std::uint64_t> size = std::nullopt;
};
using BindingResource = std::variant<TextureView, Sampler, BufferBinding>;
struct BindGroupEntry {
    std::uint32_t binding = 0;
    BindingResource resource;
};
struct BindGroupDescriptor {
    std::string label;
    BindGroupLayout layout;
    std::vector<BindGroupEntry> entries;
};

class BindGroup {
public:
    BindGroup() = default;
    explicit operator bool() const { return impl_ != nullptr; }
    const std::string& label() const;
    BindGroupLayout layout() const;
    std::shared_ptr<detail::BindGroupImpl> impl_;
};

struct PipelineLayoutDescriptor {
    std::string label;
    std::vector<BindGroupLayout> bind_group_layouts;  // group 0, 1, ...
};
class PipelineLayout {
public:
    PipelineLayout() = default;
    explicit operator bool() const { return impl_ != nullptr; }
    const std::string& label() const;
    std::shared_ptr<detail::PipelineLayoutImpl> impl_;
};

class ShaderModule {
public:
    ShaderModule() = default;
    explicit operator bool() const { return impl_ != nullptr; }
    const std::string& label() const;
    std::shared_ptr<detail::ShaderModuleImpl> impl_;
};

struct VertexState {
    ShaderModule module;
    std::string entry_point = "vs_main";
    std::vector<VertexBufferLayout> buffers;
};
struct FragmentState {
    ShaderModule module;
    std::string entry_point = "fs_main";
    std::vector<ColorTargetState> targets;  // exactly one
};
struct RenderPipelineDescriptor {
    std::string label;
    PipelineLayout layout;
    VertexState vertex;
    FragmentState fragment;
    PrimitiveState primitive;
};

class RenderPipeline {
public:
    RenderPipeline() = default;
    explicit operator bool() const { return impl_ != nullptr; }
    const std::string& label() const;
    std::shared_ptr<detail::RenderPipelineImpl> impl_;
};

// ------------------------------------------------------------------ commands

enum class LoadOp { Clear, Load };
enum class StoreOp { Store, Discard };
enum class IndexFormat { Uint16, Uint32 };

struct RenderPassColorAttachment {
    TextureView view;
    LoadOp load = LoadOp::Clear;
    Color clear_value = {};  // used with LoadOp::Clear
    StoreOp store = StoreOp::Store;
};
struct RenderPassDescriptor {
    std::string label;
    std::vector<RenderPassColorAttachment> color_attachments;  // exactly one
};

class CommandBuffer {
public:
    CommandBuffer() = default;
    explicit operator bool() const { return list_ != nullptr; }
    std::shared_ptr<detail::CommandList> list_;
};

class CommandEncoder;

// Records draws into its encoder; ends itself when destroyed (or at end()).
// Commands are kept as data and carried out at Queue::submit.
class RenderPass {
public:
    RenderPass(RenderPass&& other) noexcept;
    RenderPass& operator=(RenderPass&&) = delete;
    RenderPass(const RenderPass&) = delete;
    ~RenderPass();

    void set_pipeline(const RenderPipeline& pipeline);
    // No size: up to the buffer's end.
    void set_vertex_buffer(std::uint32_t slot, const Buffer& buffer, std::uint64_t offset = 0,
                           std::optional<std::uint64_t> size = std::nullopt);
    void set_index_buffer(const Buffer& buffer, IndexFormat format, std::uint64_t offset = 0,
                          std::optional<std::uint64_t> size = std::nullopt);
    void set_bind_group(std::uint32_t index, const BindGroup& group,
                        std::span<const std::uint32_t> dynamic_offsets = {});
    void draw(std::uint32_t vertex_count, std::uint32_t instance_count = 1, std::uint32_t first_vertex = 0,
              std::uint32_t first_instance = 0);
    void draw_indexed(std::uint32_t index_count, std::uint32_t instance_count = 1, std::uint32_t first_index = 0,
                      std::int32_t base_vertex = 0, std::uint32_t first_instance = 0);
    void end();

private:
    friend class CommandEncoder;
    explicit RenderPass(detail::CommandList* list) : list_(list) {}
    detail::CommandList* list_;
};

class CommandEncoder {
public:
    CommandEncoder() = default;
    explicit operator bool() const { return list_ != nullptr; }
    // The pass must end (or be destroyed) before the next pass or finish().
    RenderPass begin_render_pass(const RenderPassDescriptor& descriptor);
    // Hands the recorded commands over; the encoder is empty afterwards.
    CommandBuffer finish();
    std::shared_ptr<detail::CommandList> list_;
};

// --------------------------------------------------------------- queue, device

// Where a texture write lands and how its data are laid out.
struct TexelCopyTexture {
    Texture texture;
    std::uint32_t x = 0, y = 0;  // origin
};
struct TexelDataLayout {
    std::uint64_t offset = 0;
    std::uint32_t bytes_per_row = 0;
    std::uint32_t rows_per_image = 0;
};
struct Extent2d {
    std::uint32_t width = 0, height = 0;
};

// A picture read back from a render target: RGBA bytes, rows from the top.
struct Image {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

class Queue {
public:
    Queue() = default;
    explicit operator bool() const { return shared_ != nullptr; }
    // Copies the bytes now; they reach the GPU before the next submitted commands.
    std::expected<void, std::string> write_buffer(const Buffer& buffer, std::uint64_t offset,
                                                  std::span<const std::uint8_t> data);
    // Writes 4-byte texels of `extent` at the destination's origin (one layer,
    // mip level 0); rows are `bytes_per_row` apart in `data`.
    std::expected<void, std::string> write_texture(const TexelCopyTexture& destination,
                                                   std::span<const std::uint8_t> data,
                                                   const TexelDataLayout& layout, Extent2d extent);
    // Event-loop thread: realises everything needed, then carries the commands out.
    void submit(CommandBuffer buffer);
    void submit(std::vector<CommandBuffer> buffers);
    // Event-loop thread: realises every object made on another thread that is
    // still alive and deletes the GL names of dropped objects.
    void flush();
    std::shared_ptr<detail::DeviceShared> shared_;
};

// Counters of the GL back end's object bookkeeping (zero for the recording one).
struct DeviceStats {
    std::size_t unrealised_objects = 0;  // made on another thread, not yet realised
    std::size_t queued_deletions = 0;    // GL names waiting for the event-loop thread
    std::size_t deleted_names = 0;       // names deleted so far
    std::uint64_t texel_bytes_uploaded = 0;  // texture bytes handed to GL so far
};

class Device {
public:
    Device() = default;
    explicit operator bool() const { return shared_ != nullptr; }
    BackendKind backend() const;
    const Limits& limits() const;

    std::expected<Texture, std::string> create_texture(const TextureDescriptor& descriptor) const;
    Sampler create_sampler(const SamplerDescriptor& descriptor) const;
    std::expected<Buffer, std::string> create_buffer(const BufferDescriptor& descriptor) const;
    std::expected<Buffer, std::string> create_buffer_init(const BufferInitDescriptor& descriptor) const;
    std::expected<BindGroupLayout, std::string> create_bind_group_layout(
        const BindGroupLayoutDescriptor& descriptor) const;
    std::expected<BindGroup, std::string> create_bind_group(const BindGroupDescriptor& descriptor) const;
    std::expected<PipelineLayout, std::string> create_pipeline_layout(
        const PipelineLayoutDescriptor& descriptor) const;
    std::expected<ShaderModule, std::string> create_shader_module(const ShaderModuleDescriptor& descriptor) const;
    std::expected<RenderPipeline, std::string> create_render_pipeline(
        const RenderPipelineDescriptor& descriptor) const;
    CommandEncoder create_command_encoder(std::string label = {}) const;

    // Event-loop thread, for tests and diagnostics: the pixels of a render
    // target (the surface's current texture before presenting, or a texture
    // with RenderAttachment usage) after every submitted command, rows from the
    // top. The recording back end has no pixels and says so.
    std::expected<Image, std::string> read_back(const TextureView& target) const;

    DeviceStats stats() const;
    std::shared_ptr<detail::DeviceShared> shared_;
};

// ------------------------------------------------------------ surface, adapter

struct AdapterInfo {
    std::string name;  // GL_RENDERER for the GL back end
    BackendKind backend = BackendKind::Gl;
    DeviceType device_type = DeviceType::Other;
};

struct DeviceDescriptor {
    std::string label;
};
struct DeviceAndQueue {
    Device device;
    Queue queue;
};

class Adapter {
public:
    Adapter() = default;
    explicit operator bool() const { return impl_ != nullptr; }
    const AdapterInfo& info() const;
    const Limits& limits() const;
    // The device lives on the calling thread (its event-loop thread).
    std::expected<DeviceAndQueue, std::string> request_device(const DeviceDescriptor& descriptor) const;
    std::shared_ptr<detail::AdapterImpl> impl_;
};

struct SurfaceCapabilities {
    std::vector<TextureFormat> formats;
    std::vector<PresentMode> present_modes;
    std::vector<CompositeAlphaMode> alpha_modes;
};

struct SurfaceConfiguration {
    std::uint32_t usage = TextureUsage::RenderAttachment;
    TextureFormat format = TextureFormat::Rgba8Unorm;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PresentMode present_mode = PresentMode::Fifo;
    std::uint32_t desired_maximum_frame_latency = 2;
    CompositeAlphaMode alpha_mode = CompositeAlphaMode::Opaque;
    bool operator==(const SurfaceConfiguration&) const = default;
};

// The frame to draw into; present() shows it. Its texture (label "Surface
// Texture", RenderAttachment usage) is valid until then.
class SurfaceTexture {
public:
    Texture texture;
    void present();
    std::shared_ptr<detail::SurfaceImpl> surface_;
};

class Surface {
public:
    Surface() = default;
    explicit operator bool() const { return impl_ != nullptr; }
    SurfaceCapabilities capabilities(const Adapter& adapter) const;
    // Fails for a side of 0 or above the device's maximum texture side.
    std::expected<void, std::string> configure(const Device& device, const SurfaceConfiguration& config) const;
    // The next frame; fails when the surface is not configured, the window is
    // minimised, or its drawable size no longer matches the configuration.
    std::expected<SurfaceTexture, std::string> current_texture() const;
    // For tests of code that presents by itself: while capturing is on, every
    // presented frame is read back first (GL back end; slow) and kept as
    // `last_presented()`.
    void set_capture_presented(bool capture) const;
    std::optional<Image> last_presented() const;
    std::shared_ptr<detail::SurfaceImpl> impl_;
};

// What a surface draws into.
//  - GL back end: an SDL window made with SDL_WINDOW_OPENGL (see
//    `prepare_sdl_gl_window()`); `keep_alive` is held for as long as the
//    surface or a GL context made on the window lives, so the window outlives them.
//  - Recording back end: no window; `width` and `height` are the drawable size
//    the recorded surface reports (the recorder can change it later).
struct SurfaceTarget {
    SDL_Window* window = nullptr;
    std::shared_ptr<const void> keep_alive;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Settings of the recording back end: what its adapter, device and surface report.
struct RecordingOptions {
    bool has_adapter = true;            // false: request_adapter fails (no GPU)
    bool device_request_fails = false;  // true: request_device fails
    std::string adapter_name = "Recording Adapter";
    std::vector<TextureFormat> surface_formats{TextureFormat::Rgba8Unorm};
    std::uint32_t max_texture_dimension_2d = 8192;
};

struct InstanceDescriptor {
    BackendKind backend = BackendKind::Gl;
    RecordingOptions recording;
};

struct RequestAdapterOptions {
    // null: any adapter, without a window (the probe). Otherwise one that can
    // draw into this surface; for GL the context is made on the surface's window.
    const Surface* compatible_surface = nullptr;
};

class Instance {
public:
    Instance() = default;
    // The GL back end initialises SDL's video subsystem (kept while the instance
    // lives); when that fails (no display), request_adapter says so.
    static std::expected<Instance, std::string> create(const InstanceDescriptor& descriptor);
    explicit operator bool() const { return impl_ != nullptr; }
    BackendKind backend() const;
    // Fails when no OpenGL 3.3 core context can be made (no display, no driver).
    std::expected<Adapter, std::string> request_adapter(const RequestAdapterOptions& options) const;
    std::expected<Surface, std::string> create_surface(const SurfaceTarget& target) const;
    // The recording back end's log; null for GL.
    Recorder* recorder() const;
    std::shared_ptr<detail::InstanceImpl> impl_;
};

// Sets SDL's GL attributes for an OpenGL 3.3 core context with 8-bit RGBA and
// no depth or stencil buffer, and gives the window flags a window needs to
// be drawn by this layer (SDL_WINDOW_OPENGL). Call it before SDL_CreateWindow.
std::uint32_t prepare_sdl_gl_window();

}  // namespace horavelle_platform::gpu
