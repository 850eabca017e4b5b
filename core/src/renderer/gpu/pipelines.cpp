// The render pipelines, their layouts and the shared quad buffers.

#include "horavelle_core/renderer/gpu.hpp"

#include "horavelle_platform/fatal.hpp"

#include <fmt/format.h>

namespace horavelle_core::renderer::gpu {

namespace {

// Our own shaders and layouts always fit together; only a device used on the
// wrong thread or a broken driver gets here.
template <typename T>
T expect(std::expected<T, std::string> result) {
    // The dereference below needs a value, so this relies on fatal not returning.
    if (!result) horavelle_platform::fatal(fmt::format("GPU pipeline set-up failed: {}", result.error()));
    return std::move(*result);
}

// Holds what the pipelines share: entry point names, blending, triangle lists and
// counter-clockwise front faces. Callers choose the vertex buffers and the culling.
wgpu::RenderPipeline make_pipeline(const wgpu::Device& device, std::string label, const wgpu::PipelineLayout& layout,
                                   const wgpu::ShaderModule& module, std::vector<wgpu::VertexBufferLayout> buffers,
                                   wgpu::TextureFormat format, wgpu::CullMode cull) {
    wgpu::RenderPipelineDescriptor d;
    d.label = std::move(label);
    d.layout = layout;
    d.vertex = {module, "vs_main", std::move(buffers)};
    // Blending expects colours already multiplied by their alpha: half-transparent white is (0.5,
    // 0.5, 0.5, 0.5). Straight alpha would come out too bright.
    d.fragment = {module, "fs_main", {{format, wgpu::BlendState::premultiplied_alpha(), wgpu::ColorWrites::All}}};
    d.primitive = {wgpu::PrimitiveTopology::TriangleList, wgpu::FrontFace::Ccw, cull};
    return expect(device.create_render_pipeline(d));
}

// Visible to the fragment stage alone, since none of the vertex shaders samples a texture.
wgpu::BindGroupLayoutEntry texture_entry(std::uint32_t binding, wgpu::TextureSampleType type) {
    return {binding, wgpu::ShaderStage::Fragment, wgpu::TextureBindingLayout{type, false}};
}

// A filtering sampler goes with textures declared as Float, not with UnfilterableFloat.
wgpu::BindGroupLayoutEntry sampler_entry(std::uint32_t binding) {
    return {binding, wgpu::ShaderStage::Fragment, wgpu::SamplerBindingLayout{wgpu::SamplerBindingType::Filtering}};
}

// With dynamic set, the offset into the buffer is given when the bind group is set, so one buffer
// can serve several draws.
wgpu::BindGroupLayoutEntry uniform_entry(std::uint32_t binding, std::uint32_t visibility, bool dynamic) {
    return {binding, visibility, wgpu::UniformBufferBindingLayout{dynamic, 0}};
}

}  // namespace

// The numbers must agree with the shader descriptors, which name texture 0 and sampler 1 for
// t_texture.
wgpu::BindGroupLayoutDescriptor texture_bind_group_layout_descriptor() {
    return {"texture_bind_group_layout", {texture_entry(0, wgpu::TextureSampleType::Float), sampler_entry(1)}};
}

// The matrix and pivot are read in the vertex shader, so the fragment stage does not see them.
wgpu::BindGroupLayoutDescriptor transform_bind_group_layout_descriptor() {
    return {"transform_bind_group_layout", {uniform_entry(0, wgpu::ShaderStage::Vertex, true)}};
}

// The format must be that of the target drawn to, as it is fixed into the pipelines; another
// format needs a new set.
GpuPipelines create_pipelines(const wgpu::Device& device, wgpu::TextureFormat format) {
    const auto static_module = expect(device.create_shader_module(static_shader()));
    const auto dynamic_module = expect(device.create_shader_module(dynamic_shader()));

    const auto texture_layout = expect(device.create_bind_group_layout(texture_bind_group_layout_descriptor()));
    const auto transform_layout = expect(device.create_bind_group_layout(transform_bind_group_layout_descriptor()));

    const auto static_layout = expect(device.create_pipeline_layout({"Static Pipeline Layout", {texture_layout}}));
    // The place in the list is the group number: texture 0, transform 1. dynamic_shader names
    // Transform in group 1, so swapping them breaks the match.
    const auto dynamic_layout =
        expect(device.create_pipeline_layout({"Dynamic Pipeline Layout", {texture_layout, transform_layout}}));

    GpuPipelines pipelines;
    pipelines.static_pipeline = make_pipeline(device, "Static Pipeline", static_layout, static_module,
                                              {quad_vertex_layout()}, format, wgpu::CullMode::Back);
    pipelines.dynamic_pipeline = make_pipeline(device, "Dynamic Pipeline", dynamic_layout, dynamic_module,
                                               {quad_vertex_layout()}, format, wgpu::CullMode::Back);

    // Factors of 1 make the quad fill the window. CopyDst allows the vertices to be overwritten
    // later, for example with the equally long result of fitted_quad_bytes; the indices stay fixed
    // and go without it.
    const auto quad = quad_bytes(1.0f, 1.0f);
    pipelines.vertex_buffer = expect(device.create_buffer_init(
        {"Vertex Buffer", quad, wgpu::BufferUsage::Vertex | wgpu::BufferUsage::CopyDst}));
    // The buffer takes bytes, so the span below is measured in bytes, not in indices.
    const auto* indices = reinterpret_cast<const std::uint8_t*>(QUAD_INDICES.data());
    pipelines.index_buffer = expect(device.create_buffer_init(
        {"Index Buffer", std::span(indices, QUAD_INDEX_BUFFER_SIZE), wgpu::BufferUsage::Index}));

    pipelines.fade_pipeline = create_fade_pipeline(device, format);
    // Kept because transform bind groups have to be made with a layout that fits the pipeline.
    pipelines.transform_bind_group_layout = transform_layout;
    return pipelines;
}

FadePipeline create_fade_pipeline(const wgpu::Device& device, wgpu::TextureFormat format) {
    const auto module = expect(device.create_shader_module(fade_shader()));
    FadePipeline fade;
    // Both digit textures share the sampler at binding 2, as fade_shader states.
    fade.digits_layout = expect(device.create_bind_group_layout(
        {"Fade Digits Layout",
         {texture_entry(0, wgpu::TextureSampleType::Float), texture_entry(1, wgpu::TextureSampleType::Float),
          sampler_entry(2)}}));
    // The rectangles and the progress are read per pixel, hence the fragment stage. This layout is
    // group 1, behind the digits.
    fade.uniform_layout = expect(device.create_bind_group_layout(
        {"Fade Uniform Layout", {uniform_entry(0, wgpu::ShaderStage::Fragment, true)}}));
    const auto layout =
        expect(device.create_pipeline_layout({"Fade Pipeline Layout", {fade.digits_layout, fade.uniform_layout}}));
    fade.pipeline = make_pipeline(device, "Fade Pipeline", layout, module, {quad_vertex_layout()}, format,
                                  wgpu::CullMode::Back);
    wgpu::SamplerDescriptor sampler;
    sampler.label = "Fade Sampler";
    // Nearest keeps texels unmixed: a rectangle of the texture's own size shows its pixels
    // unchanged.
    sampler.mag_filter = sampler.min_filter = sampler.mipmap_filter = wgpu::FilterMode::Nearest;
    fade.sampler = device.create_sampler(sampler);
    return fade;
}

// Separate from create_pipelines, which does not build this one; it has to be called for on its
// own.
CrossfadePipeline create_crossfade_pipeline(const wgpu::Device& device, wgpu::TextureFormat format) {
    const auto module = expect(device.create_shader_module(crossfade_shader()));
    CrossfadePipeline crossfade;
    // The shader uses texelFetch, which needs no sampler, so the old frame may have a format that
    // cannot be filtered.
    crossfade.layout = expect(device.create_bind_group_layout(
        {"Crossfade Layout",
         {texture_entry(0, wgpu::TextureSampleType::UnfilterableFloat),
          uniform_entry(1, wgpu::ShaderStage::Fragment, false)}}));
    const auto layout = expect(device.create_pipeline_layout({"Crossfade Pipeline Layout", {crossfade.layout}}));
    // There are no vertex buffers: the shader makes (-1, -1), (3, -1) and (-1, 3) from indices 0
    // to 2, so a draw needs three vertices.
    crossfade.pipeline =
        make_pipeline(device, "Crossfade Pipeline", layout, module, {}, format, wgpu::CullMode::None);
    return crossfade;
}

}  // namespace horavelle_core::renderer::gpu
