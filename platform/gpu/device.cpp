// Device: making objects, with the checks that keep GL from ever refusing them.

#include "gpu_internal.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>

namespace horavelle_platform::gpu {

using namespace detail;

namespace {

// Larger buffers are refused outright: nothing here needs them, and a size from
// a bad computation should fail as a message rather than as an allocation.
constexpr std::uint64_t max_buffer_size = 256ull << 20;

// Remembers objects made away from the owner thread of a GL device, so that stats() can count
// those not yet realised. The references are weak, so being listed here does not keep an object
// alive.
void track(DeviceShared& device, const std::shared_ptr<Realisable>& object) {
    // The recording back end and the owner thread skip the list, and the lock with it.
    if (device.backend != BackendKind::Gl || device.on_owner_thread()) return;
    std::lock_guard lock(device.mutex);
    // Dropping dead entries at each addition keeps the list from growing with objects that are
    // long gone.
    std::erase_if(device.unrealised, [](const auto& weak) { return weak.expired(); });
    device.unrealised.push_back(object);
}

std::string_view filter_name(FilterMode mode) { return mode == FilterMode::Linear ? "Linear" : "Nearest"; }

std::string_view binding_kind(const BindingType& type) {
    if (std::holds_alternative<TextureBindingLayout>(type)) return "a texture";
    if (std::holds_alternative<SamplerBindingLayout>(type)) return "a sampler";
    // Whatever is neither a texture nor a sampler is named a uniform buffer, so a further binding
    // type would need its own line.
    return "a uniform buffer";
}

std::string_view cull_name(CullMode mode) {
    switch (mode) {
        case CullMode::None: return "None";
        case CullMode::Front: return "Front";
        case CullMode::Back: return "Back";
    }
    // Reached just for a value outside the enumeration; without it such a value would run off the
    // end of the function.
    return "None";
}

}  // namespace

namespace detail {

// Counts four bytes per texel. The sides are widened before multiplying: 65536 by 65536 gives
// 17179869184 bytes, which would wrap to 0 in 32 bits.
std::uint64_t texel_bytes(std::uint32_t width, std::uint32_t height) {
    return std::uint64_t{width} * std::uint64_t{height} * 4u;
}

// Returns the first entry with this binding number, or null. The pointer refers into the layout's
// own entries, so it is good for as long as they are.
const BindGroupLayoutEntry* BindGroupLayoutImpl::find(std::uint32_t binding) const {
    for (const auto& entry : desc.entries) {
        if (entry.binding == binding) return &entry;
    }
    return nullptr;
}

// Works like the layout's find(), but gives the resource bound at that number.
const BindingResource* BindGroupImpl::find(std::uint32_t binding) const {
    for (const auto& entry : entries) {
        if (entry.binding == binding) return &entry.resource;
    }
    return nullptr;
}

}  // namespace detail

BackendKind Device::backend() const { return shared_->backend; }

// The reference points into the shared device state and is good for as long as that state lives.
const Limits& Device::limits() const { return shared_->limits; }

// Refuses a bad description with a message before anything is made, tracked or recorded. The
// object keeps a copy of the description, which later checks read for the usage and the label.
std::expected<Texture, std::string> Device::create_texture(const TextureDescriptor& d) const {
    const std::uint32_t max = shared_->limits.max_texture_dimension_2d;
    // Both limits are inclusive: with a maximum of 4096, a side of 4096 passes while 0 and 4097
    // are refused.
    if (d.width == 0 || d.height == 0 || d.width > max || d.height > max) {
        return std::unexpected(fmt::format("texture '{}' of {}x{} cannot be made: each side must be 1 to {}", d.label,
                                           d.width, d.height, max));
    }
    if (d.depth_or_array_layers != 1 || d.mip_level_count != 1 || d.sample_count != 1) {
        return std::unexpected(
            fmt::format("texture '{}': only one layer, one mip level and one sample are supported", d.label));
    }
    if (d.usage == 0) return std::unexpected(fmt::format("texture '{}' has no usage", d.label));
    auto impl = std::make_shared<TextureImpl>();
    impl->device = shared_;
    impl->desc = d;
    track(*shared_, impl);
    shared_->record(EventKind::CreateTexture, d.label,
                    fmt::format("create_texture '{}' {}x{} {} usage={:#x}", d.label, d.width, d.height,
                                debug_name(d.format), d.usage));
    Texture texture;
    texture.impl_ = std::move(impl);
    return texture;
}

// There is nothing to refuse in a sampler's description, so this returns the sampler itself and
// not an expected value.
Sampler Device::create_sampler(const SamplerDescriptor& d) const {
    auto impl = std::make_shared<SamplerImpl>();
    impl->device = shared_;
    impl->desc = d;
    track(*shared_, impl);
    shared_->record(EventKind::CreateSampler, d.label,
                    fmt::format("create_sampler '{}' mag={} min={} mipmap={}", d.label, filter_name(d.mag_filter),
                                filter_name(d.min_filter), filter_name(d.mipmap_filter)));
    Sampler sampler;
    sampler.impl_ = std::move(impl);
    return sampler;
}

std::expected<Buffer, std::string> Device::create_buffer(const BufferDescriptor& d) const {
    // A size of 6 is refused and 8 accepted; the largest accepted size is 268435456 bytes. Callers
    // with data of an uneven length can use create_buffer_init, which pads it.
    if (d.size == 0 || d.size > max_buffer_size || d.size % 4 != 0) {
        return std::unexpected(
            fmt::format("buffer '{}' of {} bytes cannot be made: the size must be a multiple of 4 from 4 to {}",
                        d.label, d.size, max_buffer_size));
    }
    if (d.usage == 0) return std::unexpected(fmt::format("buffer '{}' has no usage", d.label));
    auto impl = std::make_shared<BufferImpl>();
    impl->device = shared_;
    impl->desc = d;
    // The buffer keeps its bytes in ordinary memory and starts out as zeros.
    impl->contents.assign(d.size, 0);
    track(*shared_, impl);
    shared_->record(EventKind::CreateBuffer, d.label,
                    fmt::format("create_buffer '{}' size={} usage={:#x}", d.label, d.size, d.usage));
    Buffer buffer;
    buffer.impl_ = std::move(impl);
    return buffer;
}

// Makes a buffer from given bytes. Unlike create_buffer it accepts a length that is no multiple of
// 4 and rounds it up.
std::expected<Buffer, std::string> Device::create_buffer_init(const BufferInitDescriptor& d) const {
    // Five bytes give (5 + 3) / 4 * 4 = 8, and eight stay eight. Empty contents give 0, which is
    // refused below.
    const std::uint64_t size = (d.contents.size() + 3) / 4 * 4;
    if (size == 0 || size > max_buffer_size) {
        return std::unexpected(fmt::format("buffer '{}' of {} bytes cannot be made", d.label, d.contents.size()));
    }
    if (d.usage == 0) return std::unexpected(fmt::format("buffer '{}' has no usage", d.label));
    auto impl = std::make_shared<BufferImpl>();
    impl->device = shared_;
    impl->desc = {d.label, size, d.usage};
    // Zeroing the full rounded size before the copy leaves the padding bytes as zeros.
    impl->contents.assign(size, 0);
    std::copy(d.contents.begin(), d.contents.end(), impl->contents.begin());
    track(*shared_, impl);
    // The text gives the rounded size, while the bytes handed to the record are the caller's own
    // without padding.
    shared_->record(EventKind::CreateBuffer, d.label,
                    fmt::format("create_buffer '{}' size={} usage={:#x}", d.label, size, d.usage),
                    std::vector<std::uint8_t>(d.contents.begin(), d.contents.end()));
    Buffer buffer;
    buffer.impl_ = std::move(impl);
    return buffer;
}

std::expected<BindGroupLayout, std::string> Device::create_bind_group_layout(
    const BindGroupLayoutDescriptor& d) const {
    // Binding numbers must be unique because find() stops at the first match, so a second entry
    // with the same number could never be reached.
    std::set<std::uint32_t> seen;
    for (const auto& entry : d.entries) {
        if (!seen.insert(entry.binding).second) {
            return std::unexpected(fmt::format("bind group layout '{}' lists binding {} twice", d.label, entry.binding));
        }
        if (const auto* texture = std::get_if<TextureBindingLayout>(&entry.type); texture && texture->multisampled) {
            return std::unexpected(fmt::format("bind group layout '{}': multisampled textures are not supported",
                                               d.label));
        }
    }
    // A layout is a plain description: it gets no device and is not tracked, unlike textures,
    // samplers and buffers.
    auto impl = std::make_shared<BindGroupLayoutImpl>();
    impl->desc = d;
    shared_->record(EventKind::CreateBindGroupLayout, d.label,
                    fmt::format("create_bind_group_layout '{}' entries={}", d.label, d.entries.size()));
    BindGroupLayout layout;
    layout.impl_ = std::move(impl);
    return layout;
}

// Matches every entry against the layout's entry of the same binding number and checks the kind,
// the handle, the usage and, for buffers, the range. The first mismatch ends the call with a
// message and the half-filled group is dropped.
std::expected<BindGroup, std::string> Device::create_bind_group(const BindGroupDescriptor& d) const {
    if (!d.layout) return std::unexpected(fmt::format("bind group '{}' has no layout", d.label));
    const auto& layout = *d.layout.impl_;
    if (d.entries.size() != layout.desc.entries.size()) {
        return std::unexpected(fmt::format("bind group '{}' has {} entries, its layout '{}' {}", d.label,
                                           d.entries.size(), layout.desc.label, layout.desc.entries.size()));
    }
    auto impl = std::make_shared<BindGroupImpl>();
    for (const auto& entry : d.entries) {
        const auto* expected = layout.find(entry.binding);
        if (expected == nullptr) {
            return std::unexpected(
                fmt::format("bind group '{}': binding {} is not in its layout", d.label, entry.binding));
        }
        // Shared by the three kinds of resource for a wrong kind and for an empty handle; the
        // message names what the layout asks for, not what was given.
        const auto wrong = [&] {
            return std::unexpected(fmt::format("bind group '{}': binding {} needs {}", d.label, entry.binding,
                                               binding_kind(expected->type)));
        };
        if (const auto* view = std::get_if<TextureView>(&entry.resource)) {
            if (!std::holds_alternative<TextureBindingLayout>(expected->type) || !*view) return wrong();
            // The kind and handle test above has to come first, since this line reads through the
            // view.
            if ((view->impl_->texture->desc.usage & TextureUsage::TextureBinding) == 0) {
                return std::unexpected(fmt::format("bind group '{}': texture '{}' lacks the texture binding usage",
                                                   d.label, view->impl_->texture->desc.label));
            }
        } else if (const auto* sampler = std::get_if<Sampler>(&entry.resource)) {
            if (!std::holds_alternative<SamplerBindingLayout>(expected->type) || !*sampler) return wrong();
        } else {
            const auto& binding = std::get<BufferBinding>(entry.resource);
            const auto* uniform = std::get_if<UniformBufferBindingLayout>(&expected->type);
            if (uniform == nullptr || !binding.buffer) return wrong();
            const auto& buffer = *binding.buffer.impl_;
            // Without a size the binding takes the rest of the buffer: offset 256 of 1024 bytes
            // gives 768. An offset at or past the end gives 0, which the range check refuses.
            const std::uint64_t size = binding.size.value_or(
                binding.offset < buffer.desc.size ? buffer.desc.size - binding.offset : 0);
            if ((buffer.desc.usage & BufferUsage::Uniform) == 0) {
                return std::unexpected(fmt::format("bind group '{}': buffer '{}' lacks the uniform usage", d.label,
                                                   buffer.desc.label));
            }
            // The offset is compared before it is subtracted, so the subtraction cannot wrap. With
            // an alignment of 256, offset 256 passes and offset 100 is refused. A range shorter
            // than the layout's minimum is refused even if it lies inside the buffer.
            if (size == 0 || binding.offset > buffer.desc.size || size > buffer.desc.size - binding.offset ||
                binding.offset % shared_->limits.min_uniform_buffer_offset_alignment != 0 ||
                size < uniform->min_binding_size) {
                return std::unexpected(fmt::format("bind group '{}': the range {}+{} of buffer '{}' ({} bytes) does not fit",
                                                   d.label, binding.offset, size, buffer.desc.label, buffer.desc.size));
            }
            // Gathers the bindings for which RenderPass::set_bind_group will demand an offset.
            if (uniform->has_dynamic_offset) impl->dynamic_bindings.push_back(entry.binding);
        }
    }
    // Sorting makes the order independent of how the caller listed the entries: bindings given as
    // 3, 1 are kept as 1, 3.
    std::sort(impl->dynamic_bindings.begin(), impl->dynamic_bindings.end());
    impl->label = d.label;
    impl->layout = d.layout.impl_;
    impl->entries = d.entries;
    shared_->record(EventKind::CreateBindGroup, d.label,
                    fmt::format("create_bind_group '{}' layout='{}' entries={}", d.label, layout.desc.label,
                                d.entries.size()));
    BindGroup group;
    group.impl_ = std::move(impl);
    return group;
}

// The position of a layout in the list is the group number that shaders and create_render_pipeline
// use.
std::expected<PipelineLayout, std::string> Device::create_pipeline_layout(const PipelineLayoutDescriptor& d) const {
    auto impl = std::make_shared<PipelineLayoutImpl>();
    impl->label = d.label;
    for (const auto& group : d.bind_group_layouts) {
        // An empty layout is refused rather than skipped, as skipping it would shift the number of
        // every group after it.
        if (!group) return std::unexpected(fmt::format("pipeline layout '{}' names an empty bind group layout", d.label));
        impl->groups.push_back(group.impl_);
    }
    shared_->record(EventKind::CreatePipelineLayout, d.label,
                    fmt::format("create_pipeline_layout '{}' groups={}", d.label, impl->groups.size()));
    PipelineLayout layout;
    layout.impl_ = std::move(impl);
    return layout;
}

// On the GL back end the source is compiled at once, so its errors come back from this call, which
// therefore has to run on the device's thread. The recording back end keeps the description
// without compiling it.
std::expected<ShaderModule, std::string> Device::create_shader_module(const ShaderModuleDescriptor& d) const {
    auto impl = std::make_shared<ShaderModuleImpl>();
    impl->device = shared_;
    impl->desc = d;
    if (shared_->backend == BackendKind::Gl) {
        if (!shared_->gl_ready()) {
            return std::unexpected(fmt::format("shader module '{}' can only be made on the device's thread", d.label));
        }
        if (auto compiled = gl_compile_module(*impl); !compiled) return std::unexpected(compiled.error());
    }
    // Recorded after compiling, so a module that failed leaves no creation event.
    shared_->record(EventKind::CreateShaderModule, d.label, fmt::format("create_shader_module '{}'", d.label));
    ShaderModule module;
    module.impl_ = std::move(impl);
    return module;
}

// Checks the handles, the entry points and the shaders' bindings against the pipeline layout
// before any linking. A mismatch thus comes back as a message that names the group and binding, on
// both back ends.
std::expected<RenderPipeline, std::string> Device::create_render_pipeline(const RenderPipelineDescriptor& d) const {
    const auto fail = [&](std::string_view why) {
        return std::unexpected(fmt::format("render pipeline '{}': {}", d.label, why));
    };
    // The two handle checks come first because the lines after them read through these handles.
    if (!d.layout) return fail("no layout");
    if (!d.vertex.module || !d.fragment.module) return fail("no shader module");
    // A module knows one entry point per stage, and the name asked for must equal it exactly.
    if (d.vertex.entry_point != d.vertex.module.impl_->desc.vertex_entry_point) {
        return fail(fmt::format("module '{}' has no vertex entry point '{}'", d.vertex.module.label(),
                                d.vertex.entry_point));
    }
    if (d.fragment.entry_point != d.fragment.module.impl_->desc.fragment_entry_point) {
        return fail(fmt::format("module '{}' has no fragment entry point '{}'", d.fragment.module.label(),
                                d.fragment.entry_point));
    }
    if (d.fragment.targets.size() != 1) return fail("exactly one colour target is supported");
    const auto& groups = d.layout.impl_->groups;
    // A group number past the end of the layout gives null just like an unknown binding, so the
    // callers need a single test for both.
    const auto layout_entry = [&](std::uint32_t group, std::uint32_t binding) -> const BindGroupLayoutEntry* {
        return group < groups.size() ? groups[group]->find(binding) : nullptr;
    };
    auto impl = std::make_shared<RenderPipelineImpl>();
    // Both stages are checked against the same layout. One module used for both is simply looked
    // through twice.
    for (const ShaderModuleImpl* module : {d.vertex.module.impl_.get(), d.fragment.module.impl_.get()}) {
        for (const auto& t : module->desc.textures) {
            const auto* entry = layout_entry(t.group, t.binding);
            if (entry == nullptr || !std::holds_alternative<TextureBindingLayout>(entry->type)) {
                return fail(fmt::format("'{}' needs a texture at group {} binding {}", t.name, t.group, t.binding));
            }
            // A texture may come without a sampler. If it names one, the sampler is looked up in
            // the texture's own group: group 1 with sampler binding 2 means binding 2 of group 1.
            if (t.sampler_binding) {
                const auto* s = layout_entry(t.group, *t.sampler_binding);
                if (s == nullptr || !std::holds_alternative<SamplerBindingLayout>(s->type)) {
                    return fail(fmt::format("'{}' needs a sampler at group {} binding {}", t.name, t.group,
                                            *t.sampler_binding));
                }
            }
        }
        for (const auto& b : module->desc.uniform_blocks) {
            const auto* entry = layout_entry(b.group, b.binding);
            if (entry == nullptr || !std::holds_alternative<UniformBufferBindingLayout>(entry->type)) {
                return fail(
                    fmt::format("'{}' needs a uniform buffer at group {} binding {}", b.name, b.group, b.binding));
            }
        }
    }
    for (const auto& buffer : d.vertex.buffers) {
        for (const auto& attribute : buffer.attributes) {
            // Locations 0 to 15 are accepted.
            if (attribute.shader_location >= 16) return fail("a vertex attribute location is above 15");
        }
    }
    // The object is filled in before linking because gl_link_pipeline is given nothing else to
    // work from.
    impl->device = shared_;
    impl->desc = d;
    impl->layout = d.layout.impl_;
    if (shared_->backend == BackendKind::Gl) {
        if (!shared_->gl_ready()) return fail("pipelines can only be made on the device's thread");
        if (auto linked = gl_link_pipeline(*impl); !linked) return std::unexpected(linked.error());
    }
    shared_->record(EventKind::CreateRenderPipeline, d.label,
                    fmt::format("create_render_pipeline '{}' layout='{}' cull={}", d.label, d.layout.label(),
                                cull_name(d.primitive.cull_mode)));
    RenderPipeline pipeline;
    pipeline.impl_ = std::move(impl);
    return pipeline;
}

// Every encoder starts with a list of its own that shares the device. Making one adds no event to
// the record here.
CommandEncoder Device::create_command_encoder(std::string label) const {
    CommandEncoder encoder;
    encoder.list_ = std::make_shared<CommandList>();
    encoder.list_->device = shared_;
    encoder.list_->label = std::move(label);
    return encoder;
}

// Reads the whole texture behind the view. The view, the back end and the thread are checked in
// that order, so each refusal has its own message and GL is not reached from another thread.
std::expected<Image, std::string> Device::read_back(const TextureView& target) const {
    if (!target) return std::unexpected(std::string("no view to read"));
    if (shared_->backend != BackendKind::Gl) {
        return std::unexpected(std::string("the recording back end holds no pixels"));
    }
    if (!shared_->gl_ready()) return std::unexpected(std::string("pixels can only be read on the device's thread"));
    return gl_read_back(*shared_, *target.impl_->texture);
}

// Takes a snapshot of the counters and counts the tracked objects that still exist but are not
// realised.
DeviceStats Device::stats() const {
    std::vector<std::weak_ptr<Realisable>> tracked;
    DeviceStats stats;
    {
        // The lock covers the copying alone. The objects are looked at afterwards, because a
        // reference taken below may turn out to be the last one, and the object is then destroyed
        // at that point, outside the lock.
        std::lock_guard lock(shared_->mutex);
        tracked = shared_->unrealised;
        stats.queued_deletions = shared_->deletions.size();
        stats.deleted_names = shared_->deleted;
    }
    // Read outside the lock, so it may be slightly newer than the counters copied above.
    stats.texel_bytes_uploaded = shared_->texel_bytes_uploaded.load();
    for (const auto& weak : tracked) {
        // An object that has died since the copy gives an empty pointer and is not counted.
        if (auto object = weak.lock(); object && !object->is_realised()) ++stats.unrealised_objects;
    }
    return stats;
}

}  // namespace horavelle_platform::gpu
