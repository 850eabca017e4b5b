// What the handles tell about their objects.

#include "gpu_internal.hpp"

namespace horavelle_platform::gpu {

// Answers questions about GPU objects from the descriptors and links kept behind each handle,
// without calling GL, so the answers do not depend on whether an object has been realised. Each
// accessor dereferences impl_, so the handle must not be empty. Labels and entries are returned by
// reference and stay valid only while the object lives.
const std::string& BindGroupLayout::label() const { return impl_->desc.label; }
const std::vector<BindGroupLayoutEntry>& BindGroupLayout::entries() const { return impl_->desc.entries; }

const std::string& TextureView::label() const { return impl_->label; }
Texture TextureView::texture() const {
    Texture texture;
    // Shares the existing object instead of copying texels, so the returned handle keeps the
    // texture alive even after the view is gone.
    texture.impl_ = impl_->texture;
    return texture;
}

const std::string& Texture::label() const { return impl_->desc.label; }
std::uint32_t Texture::width() const { return impl_->desc.width; }
std::uint32_t Texture::height() const { return impl_->desc.height; }
TextureFormat Texture::format() const { return impl_->desc.format; }
std::uint32_t Texture::usage() const { return impl_->desc.usage; }
bool Texture::is_surface_texture() const { return impl_->surface; }
TextureView Texture::create_view(std::string label) const {
    TextureView view;
    // Each call makes a separate view object, so two views of one texture can carry different
    // labels.
    view.impl_ = std::make_shared<detail::TextureViewImpl>();
    view.impl_->label = std::move(label);
    view.impl_->texture = impl_;
    return view;
}

const std::string& Sampler::label() const { return impl_->desc.label; }

const std::string& Buffer::label() const { return impl_->desc.label; }
std::uint64_t Buffer::size() const { return impl_->desc.size; }
std::uint32_t Buffer::usage() const { return impl_->desc.usage; }

const std::string& BindGroup::label() const { return impl_->label; }
BindGroupLayout BindGroup::layout() const {
    BindGroupLayout layout;
    layout.impl_ = impl_->layout;
    return layout;
}

const std::string& PipelineLayout::label() const { return impl_->label; }
const std::string& ShaderModule::label() const { return impl_->desc.label; }
const std::string& RenderPipeline::label() const { return impl_->desc.label; }

}  // namespace horavelle_platform::gpu
