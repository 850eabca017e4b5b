// Carrying out recorded commands with GL, and reading render targets back.

#include "gpu_internal.hpp"

#include "horavelle_platform/leak_check.hpp"
#include "horavelle_platform/log.hpp"

#include <fmt/format.h>

#include <array>
#include <cstring>

namespace horavelle_platform::gpu::detail {

namespace {

// Replays a recorded command list as GL calls and copies finished targets back to memory.
// gl_execute() hands the commands in order to one PassRunner, which applies pipeline state at once
// but only remembers buffers and bind groups. Each draw then goes through prepare(), which checks
// those against the pipeline and binds them, so a bad draw is skipped while the rest of the list
// goes on. Both drawing and gl_read_back() reach a texture through ensure_framebuffer(). The calls
// act on whichever GL context is current, so the device's context must be current beforehand.
constexpr horavelle_platform::log::Target logger{"horavelle_platform::gpu"};
constexpr std::uint32_t max_vertex_slots = 8;
constexpr std::uint32_t max_groups = 4;
constexpr GLuint max_attributes = 16;

GLenum blend_factor(BlendFactor factor) {
    switch (factor) {
        case BlendFactor::Zero: return GL_ZERO;
        case BlendFactor::One: return GL_ONE;
        case BlendFactor::SrcAlpha: return GL_SRC_ALPHA;
        case BlendFactor::OneMinusSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
        case BlendFactor::DstAlpha: return GL_DST_ALPHA;
        case BlendFactor::OneMinusDstAlpha: return GL_ONE_MINUS_DST_ALPHA;
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can point
    // out an enumerator without a case.
    return GL_ONE;
}

GLenum blend_operation(BlendOperation operation) {
    switch (operation) {
        case BlendOperation::Add: return GL_FUNC_ADD;
        case BlendOperation::Subtract: return GL_FUNC_SUBTRACT;
        case BlendOperation::ReverseSubtract: return GL_FUNC_REVERSE_SUBTRACT;
        case BlendOperation::Min: return GL_MIN;
        case BlendOperation::Max: return GL_MAX;
    }
    return GL_FUNC_ADD;
}

// Counts 32-bit floats, not bytes. draw() multiplies by 4 for the byte size, so Float32x3 takes 12
// bytes; a format with another component type would need both that sum and the GL_FLOAT in
// prepare() changed.
GLint components(VertexFormat format) {
    switch (format) {
        case VertexFormat::Float32x2: return 2;
        case VertexFormat::Float32x3: return 3;
        case VertexFormat::Float32x4: return 4;
    }
    return 4;
}

// Makes the texture's framebuffer on first use and keeps it in the texture for later passes. On
// success it is left bound to GL_FRAMEBUFFER, which begin() and gl_read_back() rely on. realise()
// runs first because the attachment below needs the texture's GL name.
std::expected<void, std::string> ensure_framebuffer(const DeviceShared& device, TextureImpl& texture) {
    texture.realise();
    if (texture.framebuffer == 0) {
        glGenFramebuffers(1, &texture.framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, texture.framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.name, 0);
        gl_label(device, GL_FRAMEBUFFER, texture.framebuffer, texture.desc.label);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, texture.framebuffer);
    }
    // Checks the framebuffer bound just above, on reuse as well as on creation.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        return std::unexpected(fmt::format("texture '{}' cannot be drawn into", texture.desc.label));
    }
    return {};
}

// A range of a vertex or index buffer. A null buffer means nothing is bound there in this pass;
// size limits the reads that draw() and draw_indexed() allow.
struct VertexBinding {
    BufferImpl* buffer = nullptr;
    std::uint64_t offset = 0, size = 0;
};
// offsets holds the dynamic offsets given with the command; prepare() pairs them by position with
// the group's dynamic bindings.
struct GroupBinding {
    BindGroupImpl* group = nullptr;
    std::vector<std::uint32_t> offsets;
};

// The state of one pass while its commands are carried out.
class PassRunner {
public:
    // Both arguments are kept by reference, so the device and the list's label must outlive the
    // runner. gl_execute() keeps it as a local for that reason.
    PassRunner(DeviceShared& device, const std::string& list_label) : device_(device), list_label_(list_label) {}

    // Starts a pass from known state, since GL keeps whatever the previous pass or list set. If
    // the target cannot be drawn into, one warning is given and skip_ silences the pass: prepare()
    // turns down its draws without a further message.
    void begin(const CmdBeginPass& c) {
        auto& target = *c.attachment.view.impl_->texture;
        target_ = &target;
        skip_ = false;
        if (target.surface) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        } else if (auto ok = ensure_framebuffer(device_, target); !ok) {
            warn(ok.error());
            skip_ = true;
            return;
        }
        if (device_.gl->has_debug) {
            glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, -1, c.label.c_str());
            pushed_ = true;
        }
        glViewport(0, 0, static_cast<GLsizei>(target.desc.width), static_cast<GLsizei>(target.desc.height));
        // glClear obeys the scissor, so this must come before the clear or only part of the target
        // might be cleared.
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_STENCIL_TEST);
        // Colors are written as the shader gives them, without conversion to sRGB.
        glDisable(GL_FRAMEBUFFER_SRGB);
        if (c.attachment.load == LoadOp::Clear) {
            const auto& v = c.attachment.clear_value;
            // glClear also obeys the color mask, and the last pipeline's mask is still in force.
            // Without this, a pipeline that wrote only red would leave the other channels
            // uncleared.
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClearColor(static_cast<GLfloat>(v.r), static_cast<GLfloat>(v.g), static_cast<GLfloat>(v.b),
                         static_cast<GLfloat>(v.a));
            glClear(GL_COLOR_BUFFER_BIT);
        }
    }

    // Forgets all bindings, so the next pass must set its own pipeline, buffers and groups.
    // pushed_ is false when begin() gave up early or there is no debug support, which keeps pushes
    // and pops in balance.
    void end() {
        if (pushed_) glPopDebugGroup();
        pushed_ = false;
        target_ = nullptr;
        pipeline_ = nullptr;
        vertex_ = {};
        index_ = {};
        groups_ = {};
    }

    void set_pipeline(const CmdSetPipeline& c) {
        // Recorded even in a skipped pass, but then no GL state is touched. The pointer is
        // borrowed from the command, which the list keeps for the whole run.
        pipeline_ = c.pipeline.impl_.get();
        if (skip_) return;
        const auto& d = pipeline_->desc;
        glUseProgram(pipeline_->program);
        // One color target is used, matching the single attachment that ensure_framebuffer()
        // makes.
        const auto& target = d.fragment.targets.front();
        if (target.blend) {
            const auto& b = *target.blend;
            glEnable(GL_BLEND);
            glBlendFuncSeparate(blend_factor(b.color.src_factor), blend_factor(b.color.dst_factor),
                                blend_factor(b.alpha.src_factor), blend_factor(b.alpha.dst_factor));
            glBlendEquationSeparate(blend_operation(b.color.operation), blend_operation(b.alpha.operation));
        } else {
            glDisable(GL_BLEND);
        }
        glColorMask((target.write_mask & ColorWrites::Red) != 0, (target.write_mask & ColorWrites::Green) != 0,
                    (target.write_mask & ColorWrites::Blue) != 0, (target.write_mask & ColorWrites::Alpha) != 0);
        // Culling is set either way, because the state left by the previous pipeline would
        // otherwise carry over.
        if (d.primitive.cull_mode == CullMode::None) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(d.primitive.cull_mode == CullMode::Back ? GL_BACK : GL_FRONT);
        }
        glFrontFace(d.primitive.front_face == FrontFace::Ccw ? GL_CCW : GL_CW);
    }

    // Only remembered here. How the bytes are laid out is known from the pipeline, which may be
    // set later or changed between draws, so prepare() does the binding.
    void set_vertex_buffer(const CmdSetVertexBuffer& c) {
        vertex_[c.slot] = {c.buffer.impl_.get(), c.offset, c.size};
    }
    void set_index_buffer(const CmdSetIndexBuffer& c) {
        index_ = {c.buffer.impl_.get(), c.offset, c.size};
        index_format_ = c.format;
    }
    // Replaces the group and its offsets together; offsets from an earlier group at this index do
    // not linger.
    void set_bind_group(const CmdSetBindGroup& c) { groups_[c.index] = {c.group.impl_.get(), c.offsets}; }

    // Draws triangles after prepare() has bound everything and the vertex ranges have been
    // checked.
    void draw(const CmdDraw& c) {
        if (!prepare(c.first_instance)) return;
        // Every vertex read must lie inside the bound buffers.
        const auto& layouts = pipeline_->desc.vertex.buffers;
        for (std::size_t slot = 0; slot < layouts.size(); ++slot) {
            const auto& layout = layouts[slot];
            // The number of elements read from the start of the binding, widened to 64 bits before
            // adding so that large values do not wrap. Per-vertex buffers go by vertices,
            // per-instance ones by instances.
            const std::uint64_t count = layout.step_mode == VertexStepMode::Vertex
                                            ? std::uint64_t{c.first_vertex} + c.vertex_count
                                            : std::uint64_t{c.first_instance} + c.instance_count;
            // Nothing is read from this buffer, and count - 1 below would wrap round to a huge
            // number.
            if (count == 0) continue;
            std::uint64_t end = 0;
            for (const auto& a : layout.attributes) {
                end = std::max<std::uint64_t>(end, a.offset + 4u * static_cast<std::uint64_t>(components(a.format)));
            }
            // The last element needs only its attributes, not a full stride. With a stride of 20,
            // attributes ending at byte 16 and 3 vertices, 2 * 20 + 16 = 56 bytes suffice rather
            // than 60.
            if ((count - 1) * layout.array_stride + end > vertex_[slot].size) {
                return warn(fmt::format("draw of {} vertices reads past vertex buffer '{}'", c.vertex_count,
                                        vertex_[slot].buffer->desc.label));
            }
        }
        [[maybe_unused]] leak_check::IgnoredAllocations driver;
        glDrawArraysInstanced(GL_TRIANGLES, static_cast<GLint>(c.first_vertex), static_cast<GLsizei>(c.vertex_count),
                              static_cast<GLsizei>(c.instance_count));
    }

    void draw_indexed(const CmdDrawIndexed& c) {
        if (!prepare(c.first_instance)) return;
        if (index_.buffer == nullptr) return warn("draw_indexed without an index buffer");
        const std::uint64_t size = index_format_ == IndexFormat::Uint16 ? 2 : 4;
        // Measured against the bound range, not the whole buffer: first index 6 and 6 indices of
        // Uint16 need (6 + 6) * 2 = 24 bytes.
        if ((std::uint64_t{c.first_index} + c.index_count) * size > index_.size) {
            return warn(fmt::format("draw_indexed of {} indices from {} reads past index buffer '{}'", c.index_count,
                                    c.first_index, index_.buffer->desc.label));
        }
        index_.buffer->realise();
        // The index buffer binding belongs to the vertex array object, so it has to follow
        // prepare(), which binds the device's one.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_.buffer->name);
        // With a buffer bound, GL takes this pointer argument as a byte offset into it. The
        // binding's own offset is added here because the whole buffer was bound.
        const auto offset = static_cast<std::uintptr_t>(index_.offset + c.first_index * size);
        [[maybe_unused]] leak_check::IgnoredAllocations driver;
        glDrawElementsInstancedBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(c.index_count),
                                          size == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                                          reinterpret_cast<const void*>(offset), static_cast<GLsizei>(c.instance_count),
                                          c.base_vertex);
    }

private:
    void warn(std::string_view why) { logger.warn("Draw skipped in '{}': {}", list_label_, why); }

    // Binds what the pipeline reads; false (after a warning) when something is missing.
    bool prepare(std::uint32_t first_instance) {
        // Silent, because begin() has already warned about this pass.
        if (skip_) return false;
        if (pipeline_ == nullptr) return warn("no pipeline set"), false;
        // The draw calls used here take no base instance.
        if (first_instance != 0) return warn("a first instance other than 0"), false;
        const auto& groups = pipeline_->layout->groups;
        for (std::size_t i = 0; i < groups.size(); ++i) {
            // Checked for every group before any is used, so the loops below can follow group
            // pointers without testing them again.
            if (i >= max_groups || groups_[i].group == nullptr) {
                return warn(fmt::format("pipeline '{}' needs bind group {}", pipeline_->desc.label, i)), false;
            }
            // Layouts are compared by their entries, so a group made with a separate but equal
            // layout fits.
            if (groups_[i].group->layout->desc.entries != groups[i]->desc.entries) {
                return warn(fmt::format("bind group '{}' does not fit group {} of pipeline '{}'",
                                        groups_[i].group->label, i, pipeline_->desc.label)),
                       false;
            }
        }
        for (const auto& t : pipeline_->textures) {
            const auto* group = groups_[t.group].group;
            const auto* view = std::get_if<TextureView>(group->find(t.binding));
            if (view == nullptr) return false;
            auto& texture = *view->impl_->texture;
            // GL leaves the result undefined when a shader samples the texture being drawn into.
            if (&texture == target_) return warn(fmt::format("texture '{}' is drawn into and read at once", texture.desc.label)), false;
            texture.realise();
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(t.unit));
            glBindTexture(GL_TEXTURE_2D, texture.name);
            // Sampler 0 means that the texture's own filtering and wrapping settings apply. It is
            // bound as well, so that a sampler from an earlier draw does not stay on the unit.
            GLuint sampler = 0;
            if (t.sampler_binding) {
                if (const auto* s = std::get_if<Sampler>(group->find(*t.sampler_binding))) {
                    s->impl_->realise();
                    sampler = s->impl_->name;
                }
            }
            glBindSampler(static_cast<GLuint>(t.unit), sampler);
        }
        for (const auto& b : pipeline_->blocks) {
            const auto& bound = groups_[b.group];
            const auto* binding = std::get_if<BufferBinding>(bound.group->find(b.binding));
            if (binding == nullptr) return false;
            std::uint64_t dynamic = 0;
            const auto& dynamic_bindings = bound.group->dynamic_bindings;
            // The i-th offset belongs to the i-th dynamic binding. A binding that is not dynamic,
            // or has no offset given, keeps 0.
            for (std::size_t i = 0; i < dynamic_bindings.size() && i < bound.offsets.size(); ++i) {
                if (dynamic_bindings[i] == b.binding) dynamic = bound.offsets[i];
            }
            auto& buffer = *binding->buffer.impl_;
            // Without an explicit size the range runs from the binding's offset to the buffer's
            // end, which leaves no room for a dynamic offset: in a 1024-byte buffer bound from 0,
            // size is 1024, and an offset of 256 leaves 768, so the draw is refused. With a size
            // of 256 it passes.
            const std::uint64_t size = binding->size.value_or(buffer.desc.size - binding->offset);
            const std::uint64_t offset = binding->offset + dynamic;
            // GL rejects a uniform range whose offset is not a multiple of the alignment. Testing
            // offset against the buffer size first keeps the subtraction after it from wrapping
            // below zero.
            if (offset % device_.limits.min_uniform_buffer_offset_alignment != 0 || offset > buffer.desc.size ||
                size > buffer.desc.size - offset) {
                return warn(fmt::format("dynamic offset {} does not fit buffer '{}'", dynamic, buffer.desc.label)),
                       false;
            }
            buffer.realise();
            glBindBufferRange(GL_UNIFORM_BUFFER, b.point, buffer.name, static_cast<GLintptr>(offset),
                              static_cast<GLsizeiptr>(size));
        }
        // A core profile needs a vertex array object for drawing. All draws share this one, so the
        // attributes are set up afresh each time.
        glBindVertexArray(device_.vertex_array);
        std::array<bool, max_attributes> used{};
        const auto& layouts = pipeline_->desc.vertex.buffers;
        for (std::size_t slot = 0; slot < layouts.size(); ++slot) {
            if (slot >= max_vertex_slots || vertex_[slot].buffer == nullptr) {
                return warn(fmt::format("pipeline '{}' needs a vertex buffer at slot {}", pipeline_->desc.label, slot)),
                       false;
            }
            auto& vb = vertex_[slot];
            vb.buffer->realise();
            // glVertexAttribPointer takes its source from the buffer bound here, so this must come
            // before the attribute loop.
            glBindBuffer(GL_ARRAY_BUFFER, vb.buffer->name);
            for (const auto& a : layouts[slot].attributes) {
                used[a.shader_location] = true;
                glEnableVertexAttribArray(a.shader_location);
                glVertexAttribPointer(a.shader_location, components(a.format), GL_FLOAT, GL_FALSE,
                                      static_cast<GLsizei>(layouts[slot].array_stride),
                                      reinterpret_cast<const void*>(static_cast<std::uintptr_t>(vb.offset + a.offset)));
                // Set to 0 as well as 1, since an earlier draw may have left this location
                // advancing per instance.
                glVertexAttribDivisor(a.shader_location, layouts[slot].step_mode == VertexStepMode::Instance ? 1 : 0);
            }
        }
        // Locations left on by an earlier pipeline would still point at its buffers, so those this
        // pipeline does not use are turned off.
        for (GLuint location = 0; location < max_attributes; ++location) {
            if (!used[location]) glDisableVertexAttribArray(location);
        }
        return true;
    }

    DeviceShared& device_;
    const std::string& list_label_;
    // The texture being drawn into, kept so that prepare() can spot it among the textures read;
    // null between passes.
    TextureImpl* target_ = nullptr;
    // Set when begin() could not bind the target, and cleared only by the next begin().
    bool skip_ = false;
    bool pushed_ = false;
    const RenderPipelineImpl* pipeline_ = nullptr;
    std::array<VertexBinding, max_vertex_slots> vertex_{};
    VertexBinding index_{};
    IndexFormat index_format_ = IndexFormat::Uint16;
    std::array<GroupBinding, max_groups> groups_{};
};

}  // namespace

// Runs the whole list; a skipped draw is logged and does not stop it. The list must stay alive and
// unchanged meanwhile, as the runner borrows pointers from its commands.
void gl_execute(DeviceShared& device, const CommandList& list) {
    const bool group = device.gl->has_debug && !list.label.empty();
    if (group) glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 1, -1, list.label.c_str());
    PassRunner pass(device, list.label);
    for (const auto& command : list.commands) {
        std::visit(
            [&](const auto& c) {
                using T = std::decay_t<decltype(c)>;
                // A command type not named in this chain lands in end() and would cut the pass
                // short, so a new one needs its own branch.
                if constexpr (std::is_same_v<T, CmdBeginPass>) pass.begin(c);
                else if constexpr (std::is_same_v<T, CmdSetPipeline>) pass.set_pipeline(c);
                else if constexpr (std::is_same_v<T, CmdSetVertexBuffer>) pass.set_vertex_buffer(c);
                else if constexpr (std::is_same_v<T, CmdSetIndexBuffer>) pass.set_index_buffer(c);
                else if constexpr (std::is_same_v<T, CmdSetBindGroup>) pass.set_bind_group(c);
                else if constexpr (std::is_same_v<T, CmdDraw>) pass.draw(c);
                else if constexpr (std::is_same_v<T, CmdDrawIndexed>) pass.draw_indexed(c);
                else pass.end();
            },
            command);
    }
    if (group) glPopDebugGroup();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Returns the target as tightly packed RGBA, 8 bits a channel, top row first. An error is returned
// for a texture without RenderAttachment usage or with an incomplete framebuffer. glReadPixels
// waits for the drawing issued before it, so this can stall.
std::expected<Image, std::string> gl_read_back(DeviceShared& device, TextureImpl& target) {
    if (target.surface) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // The back buffer holds what has been drawn but not yet shown; its contents are undefined
        // after a swap, so a surface has to be read before that.
        glReadBuffer(GL_BACK);
    } else {
        if ((target.desc.usage & TextureUsage::RenderAttachment) == 0) {
            return std::unexpected(fmt::format("texture '{}' is not a render target", target.desc.label));
        }
        if (auto ok = ensure_framebuffer(device, target); !ok) return std::unexpected(ok.error());
        glReadBuffer(GL_COLOR_ATTACHMENT0);
    }
    Image image{target.desc.width, target.desc.height, {}};
    const std::size_t row = std::size_t{image.width} * 4;
    std::vector<std::uint8_t> bottom_up(row * image.height);
    // Sets GL to write rows of exactly width * 4 bytes with no gaps, which is how bottom_up is
    // sized; other pack settings left in the context could shift rows or run past its end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, static_cast<GLsizei>(image.width), static_cast<GLsizei>(image.height), GL_RGBA,
                 GL_UNSIGNED_BYTE, bottom_up.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // GL's rows run from the bottom.
    image.rgba.resize(bottom_up.size());
    // Turns the rows over: with a height of 4, output row 0 comes from GL row 3 and output row 3
    // from GL row 0.
    for (std::uint32_t y = 0; y < image.height; ++y) {
        std::memcpy(image.rgba.data() + row * y, bottom_up.data() + row * (image.height - 1 - y), row);
    }
    return image;
}

}  // namespace horavelle_platform::gpu::detail
