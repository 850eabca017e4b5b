// A pixel map turned into a texture bound together with its sampler.

#include "horavelle_core/renderer/gpu.hpp"

namespace horavelle_core::renderer::gpu {

// Creates the texture, uploads the pixels, then ties the view and a sampler into one bind group.
// The first step that fails returns its error text and no binding.
std::expected<TextureBinding, std::string> create_texture_bind_group(const wgpu::Device& device,
                                                                     wgpu::Queue& queue,
                                                                     const horavelle_core::svg::raster::Pixmap& pixmap,
                                                                     std::string_view label) {
    wgpu::TextureDescriptor descriptor;
    descriptor.label = std::string(label);
    // The upload below covers the whole texture: a map of 300 x 200 pixels goes up as 200 rows of
    // 1200 bytes.
    descriptor.width = pixmap.width();
    descriptor.height = pixmap.height();
    descriptor.format = wgpu::TextureFormat::Rgba8Unorm;
    // CopyDst lets write_texture fill the texture, and TextureBinding lets a shader sample it
    // through the bind group.
    descriptor.usage = wgpu::TextureUsage::TextureBinding | wgpu::TextureUsage::CopyDst;
    auto texture = device.create_texture(descriptor);
    if (!texture) return std::unexpected(texture.error());

    // Premultiplied RGBA rows from the top, as the texture holds them.
    auto written = queue.write_texture({*texture, 0, 0}, pixmap.data(),
                                       {0, pixmap.width() * 4, pixmap.height()}, {pixmap.width(), pixmap.height()});
    if (!written) return std::unexpected(written.error());

    TextureBinding binding;
    // The view has to be taken before the next line moves the texture out of its local.
    binding.view = texture->create_view();
    binding.texture = std::move(*texture);

    wgpu::SamplerDescriptor sampler;
    sampler.mag_filter = wgpu::FilterMode::Linear;
    sampler.min_filter = wgpu::FilterMode::Linear;
    sampler.mipmap_filter = wgpu::FilterMode::Nearest;
    const auto made_sampler = device.create_sampler(sampler);

    // A layout of the same description as the pipelines' fits their group 0.
    auto layout = device.create_bind_group_layout(texture_bind_group_layout_descriptor());
    if (!layout) return std::unexpected(layout.error());
    // Entry 0 is the view and entry 1 the sampler; both numbers have to agree with the layout made
    // above.
    auto group = device.create_bind_group(
        {"texture_bind_group", *layout, {{0, binding.view}, {1, made_sampler}}});
    if (!group) return std::unexpected(group.error());
    binding.bind_group = std::move(*group);
    return binding;
}

}  // namespace horavelle_core::renderer::gpu
