/*
 * Builds what a test needs to draw one textured, tinted quad. make_quad_pipeline() comes first,
 * because the two group helpers make their bind groups against the layouts it returns in
 * QuadPipeline. A render pass then sets the pipeline, both buffers and both groups and draws the
 * six indices. The binding numbers and names in the layouts, the shader module and the GLSL text
 * have to agree, so a change to one of them touches the others.
 */
#pragma once
// Test helpers: a plain textured-quad pipeline to draw with, on the GL device
// of support/gl_target.hpp.

#include "horavelle_platform/gpu.hpp"
#include "support/gl_target.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace gpu_test {

namespace gpu = horavelle_platform::gpu;

// The span only points at `data`, which has to outlive its use; `size` counts bytes, not elements.
inline std::span<const std::uint8_t> bytes_of(const void* data, std::size_t size) {
    return {static_cast<const std::uint8_t*>(data), size};
}

// x, y, z, u, v per vertex: the quad of the whole target, counter-clockwise.
inline constexpr std::array<float, 20> full_quad{-1, -1, 0, 0, 1, 1, -1, 0, 1, 1, 1, 1, 0, 1, 0, -1, 1, 0, 0, 0};
// Two triangles that share the diagonal from vertex 0 (-1,-1) to vertex 2 (1,1). Both run
// counter-clockwise like the vertices; a reversed triple would face the other way and matter to
// the default back-face culling.
inline constexpr std::array<std::uint16_t, 6> quad_indices{0, 1, 2, 0, 2, 3};

// Positions pass through untransformed, so the vertices are given in clip space. Locations 0 and 1
// are those of the vertex attributes in make_quad_pipeline().
inline constexpr const char* quad_vertex = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 tex_coords;
out vec2 v_tex_coords;
void main() { v_tex_coords = tex_coords; gl_Position = vec4(position, 1.0); }
)";
// GLSL 3.30 has no binding qualifiers, so the names t_texture and Tint are what the shader
// module's tables tie to a group and binding.
inline constexpr const char* quad_fragment = R"(#version 330 core
in vec2 v_tex_coords;
uniform sampler2D t_texture;
layout(std140) uniform Tint { vec4 tint; };
out vec4 color;
void main() { color = texture(t_texture, v_tex_coords) * tint; }
)";

// Group 0: texture + sampler; group 1: a uniform "tint" with a dynamic offset.
struct QuadPipeline {
    gpu::BindGroupLayout texture_layout;
    gpu::BindGroupLayout tint_layout;
    gpu::RenderPipeline pipeline;
    gpu::Buffer vertices;
    gpu::Buffer indices;
};

inline gpu::BindGroupLayoutDescriptor texture_layout_descriptor() {
    return {"test texture layout",
            {{0, gpu::ShaderStage::Fragment, gpu::TextureBindingLayout{}},
             {1, gpu::ShaderStage::Fragment, gpu::SamplerBindingLayout{}}}};
}

inline QuadPipeline make_quad_pipeline(const gpu::Device& device, gpu::TextureFormat format,
                                       gpu::CullMode cull = gpu::CullMode::Back) {
    QuadPipeline q;
    q.texture_layout = *device.create_bind_group_layout(texture_layout_descriptor());
    // The `true` makes the offset dynamic: whoever sets group 1 passes an offset along with it.
    q.tint_layout = *device.create_bind_group_layout(
        {"test tint layout", {{0, gpu::ShaderStage::Fragment, gpu::UniformBufferBindingLayout{true, 0}}}});
    auto module = device.create_shader_module({"test quad", quad_vertex, quad_fragment, "vs_main", "fs_main",
                                               {{"t_texture", 0, 0, 1}}, {{"Tint", 1, 0}}});
    EXPECT_TRUE(module) << module.error();
    auto layout = *device.create_pipeline_layout({"test layout", {q.texture_layout, q.tint_layout}});
    gpu::RenderPipelineDescriptor d;
    d.label = "test pipeline";
    d.layout = layout;
    // A vertex is 5 floats of 4 bytes, hence the stride of 20; the position takes the first 12
    // bytes, so the texture coordinates start at 12.
    d.vertex = {*module, "vs_main",
                {{20, gpu::VertexStepMode::Vertex,
                  {{gpu::VertexFormat::Float32x3, 0, 0}, {gpu::VertexFormat::Float32x2, 12, 1}}}}};
    // Blending takes colours as already multiplied by alpha, so a half-transparent white tint is
    // {0.5, 0.5, 0.5, 0.5}, not {1, 1, 1, 0.5}.
    d.fragment = {*module, "fs_main", {{format, gpu::BlendState::premultiplied_alpha(), gpu::ColorWrites::All}}};
    d.primitive.cull_mode = cull;
    auto pipeline = device.create_render_pipeline(d);
    EXPECT_TRUE(pipeline) << pipeline.error();
    q.pipeline = *pipeline;
    // CopyDst lets a test rewrite the vertices later through the queue; the indices stay as
    // created.
    q.vertices = *device.create_buffer_init(
        {"test vertices", bytes_of(full_quad.data(), sizeof full_quad),
         gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst});
    q.indices = *device.create_buffer_init(
        {"test indices", bytes_of(quad_indices.data(), sizeof quad_indices), gpu::BufferUsage::Index});
    return q;
}

// A texture of `w` x `h` RGBA texels with its own linear or nearest sampler, bound for group 0.
inline gpu::BindGroup texture_group(const gpu::Device& device, gpu::Queue& queue, const QuadPipeline& q,
                                    std::uint32_t w, std::uint32_t h, const std::vector<std::uint8_t>& rgba,
                                    gpu::FilterMode filter = gpu::FilterMode::Nearest) {
    auto texture = device.create_texture(
        {"test texture", w, h, 1, 1, 1, gpu::TextureFormat::Rgba8Unorm,
         gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst});
    EXPECT_TRUE(texture) << texture.error();
    // Rows are tightly packed at 4 bytes a texel, so `rgba` needs w * h * 4 bytes: 8 for a 2x1
    // texture.
    auto written = queue.write_texture({*texture}, rgba, {0, w * 4, h}, {w, h});
    EXPECT_TRUE(written) << written.error();
    gpu::SamplerDescriptor s;
    s.mag_filter = s.min_filter = filter;
    auto group = device.create_bind_group(
        {"test texture group", q.texture_layout, {{0, texture->create_view()}, {1, device.create_sampler(s)}}});
    EXPECT_TRUE(group) << group.error();
    return *group;
}

// A uniform buffer holding tints of 256 bytes each, bound for group 1 with a dynamic offset.
inline gpu::BindGroup tint_group(const gpu::Device& device, const QuadPipeline& q,
                                 const std::vector<std::array<float, 4>>& tints) {
    // Tint i starts at byte 256 * i and fills 16 bytes, the rest of its slot staying zero. The
    // binding below covers just 16 bytes, so a dynamic offset of 256 picks the second tint.
    std::vector<std::uint8_t> data(256 * tints.size());
    for (std::size_t i = 0; i < tints.size(); ++i) std::memcpy(data.data() + 256 * i, tints[i].data(), 16);
    auto buffer = device.create_buffer_init({"test tint", data, gpu::BufferUsage::Uniform});
    auto group = device.create_bind_group({"test tint group", q.tint_layout, {{0, gpu::BufferBinding{*buffer, 0, 16}}}});
    EXPECT_TRUE(group) << group.error();
    return *group;
}

// A GL device on a hidden window whose surface has the last format it offers.
using horavelle_test::GlTarget;
using horavelle_test::texel;

}  // namespace gpu_test
