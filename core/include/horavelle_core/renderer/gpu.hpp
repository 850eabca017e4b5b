#pragma once
// The shared GPU objects every picture of an SVG face is drawn with: the render
// pipelines and their shaders, the one quad that every full-quad draw uses, the
// bind group layouts, and textures made from pixel maps.
//
// Pipelines (all blend one / one-minus-source-alpha: colours are premultiplied):
//   "Static Pipeline"    a texture on the quad, unchanged (background, loading
//                        indicator, digits, sprites, glyphs, badge).
//   "Dynamic Pipeline"   a texture on the quad turned about a pivot (hands);
//                        group 1 is `transform_bind_group_layout`.
//   "Fade Pipeline"      two glyph textures mixed pixel by pixel (glyph fades).
//   "Crossfade Pipeline" the old style's last frame laid over the new one.
//
// Threads: `GpuPipelines` is made on the event-loop thread and is read-only
// afterwards, apart from the contents of `vertex_buffer`, which only the
// event-loop thread overwrites, between frames. `create_texture_bind_group` may
// run on any thread that holds the device and queue.

#include "horavelle_core/svg/raster.hpp"

#include <horavelle_platform/gpu.hpp>

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace horavelle_core::renderer::gpu {

namespace wgpu = horavelle_platform::gpu;

// ------------------------------------------------------------------ the quad

// One vertex of the shared quad: 20 bytes, position (x, y, z) in clip space
// (z always 0), then the texture coordinate (u, v) with (0, 0) the texture's
// top-left corner.
struct QuadVertex {
    float x, y, z;
    float u, v;
};
static_assert(sizeof(QuadVertex) == 20);

inline constexpr std::uint64_t QUAD_VERTEX_STRIDE = 20;
inline constexpr std::uint64_t QUAD_VERTEX_BUFFER_SIZE = 80;
inline constexpr std::uint64_t QUAD_INDEX_BUFFER_SIZE = 12;
// Two counter-clockwise triangles.
inline constexpr std::array<std::uint16_t, 6> QUAD_INDICES{0, 1, 2, 0, 2, 3};

// The quad of a rectangle with half-extents fx, fy centred in the window
// (fx = fy = 1 covers the window): (-fx,-fy | 0,1), (fx,-fy | 1,1), (fx,fy | 1,0), (-fx,fy | 0,0).
std::array<QuadVertex, 4> quad_vertices(float fx, float fy);
// The same as the 80 bytes written into a vertex buffer.
std::array<std::uint8_t, 80> quad_bytes(float fx, float fy);
// The quad of a picture of `fitted` pixels centred in a window of `window`
// pixels: fx = fitted width / window width, fy likewise, a window side of 0
// counting as 1.
std::array<std::uint8_t, 80> fitted_quad_bytes(std::uint32_t fitted_width, std::uint32_t fitted_height,
                                               std::uint32_t window_width, std::uint32_t window_height);

// The vertex buffer layout of the Static, Dynamic and Fade pipelines.
wgpu::VertexBufferLayout quad_vertex_layout();

// ------------------------------------------------------------- shared objects

struct FadePipeline {
    wgpu::RenderPipeline pipeline;       // "Fade Pipeline"
    wgpu::BindGroupLayout digits_layout; // "Fade Digits Layout": 0 from, 1 to (textures), 2 sampler
    wgpu::BindGroupLayout uniform_layout;// "Fade Uniform Layout": 0 the Fade uniform, dynamic offset
    wgpu::Sampler sampler;               // "Fade Sampler": nearest, clamped
};

struct GpuPipelines {
    wgpu::RenderPipeline static_pipeline;   // "Static Pipeline"
    wgpu::RenderPipeline dynamic_pipeline;  // "Dynamic Pipeline"
    FadePipeline fade_pipeline;
    wgpu::Buffer vertex_buffer;  // "Vertex Buffer", 80 bytes, vertex | copy destination
    wgpu::Buffer index_buffer;   // "Index Buffer", 12 bytes, index
    wgpu::BindGroupLayout transform_bind_group_layout;  // group 1 of the Dynamic Pipeline
};

// A picture on the GPU, bound with its own sampler for group 0 of the Static
// and Dynamic pipelines.
struct TextureBinding {
    wgpu::BindGroup bind_group;  // "texture_bind_group": 0 the view, 1 a linear sampler
    wgpu::Texture texture;       // its width and height are the picture's
    wgpu::TextureView view;
};

// The Crossfade pipeline and the layout of its bind group 0 ("Crossfade Layout":
// 0 the old frame, an unfilterable texture; 1 the opacity uniform, 16 bytes).
struct CrossfadePipeline {
    wgpu::RenderPipeline pipeline;  // "Crossfade Pipeline", no vertex buffer, no culling
    wgpu::BindGroupLayout layout;
};

// The pipelines for a surface format, with the quad of the whole window in the
// vertex buffer. The built-in shaders always compile: a failure (a device on the
// wrong thread, a broken driver) ends the process.
GpuPipelines create_pipelines(const wgpu::Device& device, wgpu::TextureFormat format);
FadePipeline create_fade_pipeline(const wgpu::Device& device, wgpu::TextureFormat format);
CrossfadePipeline create_crossfade_pipeline(const wgpu::Device& device, wgpu::TextureFormat format);

// A texture labelled `label` holding the pixel map's premultiplied RGBA rows,
// its default view, a linear clamped sampler and the "texture_bind_group".
// Fails (with the device's message) for a picture larger than the device's
// largest texture.
std::expected<TextureBinding, std::string> create_texture_bind_group(const wgpu::Device& device,
                                                                     wgpu::Queue& queue,
                                                                     const horavelle_core::svg::raster::Pixmap& pixmap,
                                                                     std::string_view label);

// The descriptions of "texture_bind_group_layout" and "transform_bind_group_layout".
wgpu::BindGroupLayoutDescriptor texture_bind_group_layout_descriptor();
wgpu::BindGroupLayoutDescriptor transform_bind_group_layout_descriptor();

// ------------------------------------------------------------------ shaders

// The four shader modules as GLSL 3.30, with their bindings:
//   "Static Shader"    group 0: 0 t_texture, 1 t_sampler.
//   "Dynamic Shader"   group 0 as above; group 1: 0 the Transform uniform (80 bytes:
//                      a 4x4 matrix column by column, then pivot x, y and aspect).
//   "Fade Shader"      group 0: 0 from_texture, 1 to_texture, 2 glyph_sampler;
//                      group 1: 0 the Fade uniform (48 bytes: from_rect, to_rect in
//                      window pixels from the top-left, progress).
//   "Crossfade Shader" group 0: 0 old_frame, 1 the opacity (16 bytes); no vertex input.
wgpu::ShaderModuleDescriptor static_shader();
wgpu::ShaderModuleDescriptor dynamic_shader();
wgpu::ShaderModuleDescriptor fade_shader();
wgpu::ShaderModuleDescriptor crossfade_shader();

// -------------------------------------------------------------- adapters

// Asks for an adapter without a surface and releases it at once. The message of
// a failure is "Failed to find adapter: {}" (the caller's `NoGpu`).
std::expected<void, std::string> probe_gpu_adapter(const wgpu::Instance& instance);

// The surface format to draw with: the first listed format that is not sRGB,
// or the first one when all are (none when the list is empty).
std::optional<wgpu::TextureFormat> choose_surface_format(std::span<const wgpu::TextureFormat> formats);

}  // namespace horavelle_core::renderer::gpu
