// Command encoding: passes and their commands are kept as data until submitted.

#include "gpu_internal.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace horavelle_platform::gpu {

using namespace detail;

namespace {

// Errors are gathered in the list instead of being returned, so recording goes on after a bad call
// and one list can hold several messages.
void note(CommandList* list, std::string error) { list->errors.push_back(std::move(error)); }

// Without a size the range runs to the end of the buffer: offset 64 of 256 bytes gives 192. An
// offset past the end gives 0 rather than wrapping below zero, and a given size is passed on
// unchecked, so the callers have to test the range.
std::uint64_t range_size(const Buffer& buffer, std::uint64_t offset, std::optional<std::uint64_t> size) {
    if (size) return *size;
    return offset < buffer.size() ? buffer.size() - offset : 0;
}

std::string color_text(const Color& c) { return fmt::format("({},{},{},{})", c.r, c.g, c.b, c.a); }

}  // namespace

// Problems are noted and the pass is returned all the same. It holds a plain pointer to the list,
// so the encoder, or the command buffer that finish() makes from it, has to outlive the pass.
RenderPass CommandEncoder::begin_render_pass(const RenderPassDescriptor& descriptor) {
    auto* list = list_.get();
    if (list->in_pass) note(list, "a render pass was begun inside another one");
    if (list->finished) note(list, "a render pass was begun on a finished encoder");
    if (descriptor.color_attachments.size() != 1) {
        note(list, fmt::format("render pass '{}' needs exactly one colour attachment", descriptor.label));
    }
    RenderPassColorAttachment attachment;
    // With several attachments the first is used, after the error above. With none the view stays
    // empty and the missing target is noted too.
    if (!descriptor.color_attachments.empty()) attachment = descriptor.color_attachments.front();
    if (!attachment.view) {
        note(list, fmt::format("render pass '{}' has no target", descriptor.label));
    } else if ((attachment.view.impl_->texture->desc.usage & TextureUsage::RenderAttachment) == 0) {
        note(list, fmt::format("render pass '{}': texture '{}' lacks the render attachment usage", descriptor.label,
                               attachment.view.impl_->texture->desc.label));
    }
    list->in_pass = true;
    // The begin command is added even after an error, so that it pairs with the end command the
    // pass adds later.
    list->commands.emplace_back(CmdBeginPass{descriptor.label, std::move(attachment)});
    return RenderPass(list);
}

// Hands the list over to the command buffer and leaves the encoder without one, so a second call
// returns an empty buffer.
CommandBuffer CommandEncoder::finish() {
    CommandBuffer buffer;
    if (!list_) return buffer;
    // This has to come before the move below, which empties list_.
    if (list_->in_pass) note(list_.get(), "the encoder was finished inside a render pass");
    list_->finished = true;
    buffer.list_ = std::move(list_);
    return buffer;
}

// Clearing the source makes its destructor do nothing. Otherwise both objects would add an end
// command for the same pass.
RenderPass::RenderPass(RenderPass&& other) noexcept : list_(std::exchange(other.list_, nullptr)) {}

// A pass that goes out of scope is closed here, so an explicit end() is needed just to close it
// sooner.
RenderPass::~RenderPass() { end(); }

// Clearing in_pass lets the encoder begin another pass or finish. Clearing the pointer makes a
// second end() harmless and turns later calls on this pass into silent no-ops.
void RenderPass::end() {
    if (list_ == nullptr) return;
    list_->commands.emplace_back(CmdEndPass{});
    list_->in_pass = false;
    list_ = nullptr;
}

void RenderPass::set_pipeline(const RenderPipeline& pipeline) {
    if (list_ == nullptr) return;
    // A refused call adds an error but no command, so whatever pipeline was recorded before stays
    // the latest one in the list.
    if (!pipeline) return note(list_, "set_pipeline without a pipeline");
    list_->commands.emplace_back(CmdSetPipeline{pipeline});
}

// Checks the handle, then the usage, then the slot and range, and notes the first failure alone.
// The command stores the worked-out byte count, never the missing size.
void RenderPass::set_vertex_buffer(std::uint32_t slot, const Buffer& buffer, std::uint64_t offset,
                                   std::optional<std::uint64_t> size) {
    if (list_ == nullptr) return;
    if (!buffer) return note(list_, "set_vertex_buffer without a buffer");
    const std::uint64_t bytes = range_size(buffer, offset, size);
    if ((buffer.usage() & BufferUsage::Vertex) == 0) {
        return note(list_, fmt::format("buffer '{}' lacks the vertex usage", buffer.label()));
    }
    // Slots run from 0 to 7. The offset is compared first because the subtraction would wrap if it
    // were larger than the buffer, and subtracting avoids an overflow in offset + bytes. For 256
    // bytes, offset 64 with 200 bytes is refused as 200 > 192, while offset 256 with no size gives
    // an empty range that passes.
    if (slot >= 8 || offset > buffer.size() || bytes > buffer.size() - offset) {
        return note(list_, fmt::format("vertex buffer '{}' range {}+{} at slot {} does not fit", buffer.label(),
                                       offset, bytes, slot));
    }
    list_->commands.emplace_back(CmdSetVertexBuffer{slot, buffer, offset, bytes});
}

// Follows the vertex buffer rules without a slot. The format is stored with the range, since the
// bytes alone do not tell 16-bit from 32-bit indices.
void RenderPass::set_index_buffer(const Buffer& buffer, IndexFormat format, std::uint64_t offset,
                                  std::optional<std::uint64_t> size) {
    if (list_ == nullptr) return;
    if (!buffer) return note(list_, "set_index_buffer without a buffer");
    const std::uint64_t bytes = range_size(buffer, offset, size);
    if ((buffer.usage() & BufferUsage::Index) == 0) {
        return note(list_, fmt::format("buffer '{}' lacks the index usage", buffer.label()));
    }
    if (offset > buffer.size() || bytes > buffer.size() - offset) {
        return note(list_, fmt::format("index buffer '{}' range {}+{} does not fit", buffer.label(), offset, bytes));
    }
    list_->commands.emplace_back(CmdSetIndexBuffer{buffer, format, offset, bytes});
}

// Group indices run from 0 to 3. The group must come with one offset for each of its dynamic
// bindings, which create_bind_group keeps in ascending binding order.
void RenderPass::set_bind_group(std::uint32_t index, const BindGroup& group,
                                std::span<const std::uint32_t> dynamic_offsets) {
    if (list_ == nullptr) return;
    if (!group) return note(list_, "set_bind_group without a bind group");
    if (index >= 4) return note(list_, fmt::format("bind group index {} is above 3", index));
    if (dynamic_offsets.size() != group.impl_->dynamic_bindings.size()) {
        return note(list_, fmt::format("bind group '{}' takes {} dynamic offsets, {} given", group.label(),
                                       group.impl_->dynamic_bindings.size(), dynamic_offsets.size()));
    }
    // The offsets are copied because the span may refer to an array that is gone once this call
    // returns.
    list_->commands.emplace_back(
        CmdSetBindGroup{index, group, std::vector<std::uint32_t>(dynamic_offsets.begin(), dynamic_offsets.end())});
}

// The counts are recorded as given; they are not compared here with the bound buffers or the
// pipeline.
void RenderPass::draw(std::uint32_t vertex_count, std::uint32_t instance_count, std::uint32_t first_vertex,
                      std::uint32_t first_instance) {
    if (list_ == nullptr) return;
    list_->commands.emplace_back(CmdDraw{vertex_count, instance_count, first_vertex, first_instance});
}

// The base vertex is signed, unlike the other arguments, so it may be negative.
void RenderPass::draw_indexed(std::uint32_t index_count, std::uint32_t instance_count, std::uint32_t first_index,
                              std::int32_t base_vertex, std::uint32_t first_instance) {
    if (list_ == nullptr) return;
    list_->commands.emplace_back(CmdDrawIndexed{index_count, instance_count, first_index, base_vertex, first_instance});
}

namespace detail {

// Turns a command into one line of text, picking the branch at compile time from the command's
// type. A draw of three vertices reads "draw vertices=3 instances=1 first_vertex=0
// first_instance=0".
std::string describe(const Command& command) {
    return std::visit(
        [](const auto& c) -> std::string {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, CmdBeginPass>) {
                const auto& a = c.attachment;
                const auto& t = *a.view.impl_->texture;
                // The clear colour appears only when the pass clears, as in "clear=(0,0,0,1)";
                // otherwise the line ends in "load".
                return fmt::format("begin_render_pass '{}' target='{}' {}x{} {}", c.label, t.desc.label,
                                   t.desc.width, t.desc.height,
                                   a.load == LoadOp::Clear ? "clear=" + color_text(a.clear_value) : "load");
            } else if constexpr (std::is_same_v<T, CmdSetPipeline>) {
                return fmt::format("set_pipeline '{}'", c.pipeline.label());
            } else if constexpr (std::is_same_v<T, CmdSetVertexBuffer>) {
                return fmt::format("set_vertex_buffer {} '{}' offset={} size={}", c.slot, c.buffer.label(), c.offset,
                                   c.size);
            } else if constexpr (std::is_same_v<T, CmdSetIndexBuffer>) {
                return fmt::format("set_index_buffer '{}' {} offset={} size={}", c.buffer.label(),
                                   c.format == IndexFormat::Uint16 ? "Uint16" : "Uint32", c.offset, c.size);
            } else if constexpr (std::is_same_v<T, CmdSetBindGroup>) {
                // Offsets 256 and 512 appear as "offsets=[256,512]", and a group without dynamic
                // offsets as "offsets=[]".
                return fmt::format("set_bind_group {} '{}' offsets=[{}]", c.index, c.group.label(),
                                   fmt::join(c.offsets, ","));
            } else if constexpr (std::is_same_v<T, CmdDraw>) {
                return fmt::format("draw vertices={} instances={} first_vertex={} first_instance={}", c.vertex_count,
                                   c.instance_count, c.first_vertex, c.first_instance);
            } else if constexpr (std::is_same_v<T, CmdDrawIndexed>) {
                return fmt::format("draw_indexed indices={} instances={} first_index={} base_vertex={} first_instance={}",
                                   c.index_count, c.instance_count, c.first_index, c.base_vertex, c.first_instance);
            } else {
                // Reached by any type without a branch above, so a new command needs its own
                // branch or it will be described as the end of a pass.
                return "end_render_pass";
            }
        },
        command);
}

// The table is indexed by the position of the command's type in the variant, so both must keep the
// same order. A new command type needs its entry at the matching place.
EventKind event_kind(const Command& command) {
    constexpr EventKind kinds[] = {EventKind::BeginRenderPass, EventKind::SetPipeline,   EventKind::SetVertexBuffer,
                                   EventKind::SetIndexBuffer,  EventKind::SetBindGroup,  EventKind::Draw,
                                   EventKind::DrawIndexed,     EventKind::EndRenderPass};
    return kinds[command.index()];
}

// Gives the label of the pass or of the object a command refers to. Draws and the end of a pass
// refer to none and give an empty string.
std::string label_of(const Command& command) {
    return std::visit(
        [](const auto& c) -> std::string {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, CmdBeginPass>) return c.label;
            else if constexpr (std::is_same_v<T, CmdSetPipeline>) return c.pipeline.label();
            else if constexpr (std::is_same_v<T, CmdSetVertexBuffer> || std::is_same_v<T, CmdSetIndexBuffer>)
                return c.buffer.label();
            else if constexpr (std::is_same_v<T, CmdSetBindGroup>) return c.group.label();
            else return {};
        },
        command);
}

}  // namespace detail
}  // namespace horavelle_platform::gpu
