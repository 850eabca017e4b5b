// Queue: writes into buffers and textures from any thread, and submission.

#include "gpu_internal.hpp"

#include "horavelle_platform/log.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace horavelle_platform::gpu {

using namespace detail;

namespace {
// Checks each write, records it, and then, under OpenGL, either performs it at once on the
// device's thread or stores the bytes with the object. Stored bytes go under the object's mutex,
// into contents while it has no GL name and into pending once it has one. Flush realises the
// tracked objects on the device's thread. Submission is never stored: away from that thread its
// commands are lost.
constexpr horavelle_platform::log::Target logger{"horavelle_platform::gpu"};

// `height` rows of `row` bytes, `stride` bytes apart in `source`, side by side.
std::vector<std::uint8_t> packed_rows(const std::uint8_t* source, std::uint64_t stride, std::uint64_t row,
                                      std::uint32_t height) {
    // Drops the padding between rows. With row 12, stride 16 and height 2 it takes bytes 0 to 11
    // and 16 to 27, giving 24 bytes; the last row is read without its padding.
    std::vector<std::uint8_t> packed;
    packed.reserve(row * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* from = source + stride * y;
        packed.insert(packed.end(), from, from + row);
    }
    return packed;
}

}  // namespace

// A refused write returns before it is recorded, so the log holds accepted writes only.
std::expected<void, std::string> Queue::write_buffer(const Buffer& buffer, std::uint64_t offset,
                                                     std::span<const std::uint8_t> data) {
    if (!buffer) return std::unexpected(std::string("write_buffer without a buffer"));
    auto& impl = *buffer.impl_;
    const std::uint64_t size = impl.desc.size;
    if ((impl.desc.usage & BufferUsage::CopyDst) == 0) {
        return std::unexpected(fmt::format("buffer '{}' lacks the copy destination usage", impl.desc.label));
    }
    // Subtracting after the offset test avoids the wrap that offset plus size could have. For an
    // 80-byte buffer, 8 bytes at 76 fail because only 4 remain, while an empty write at 80 passes.
    if (offset % 4 != 0 || data.size() % 4 != 0 || offset > size || data.size() > size - offset) {
        return std::unexpected(fmt::format("a write of {} bytes at {} does not fit buffer '{}' of {} bytes",
                                           data.size(), offset, impl.desc.label, size));
    }
    shared_->record(EventKind::WriteBuffer, impl.desc.label,
                    fmt::format("write_buffer '{}' offset={} size={}", impl.desc.label, offset, data.size()),
                    std::vector<std::uint8_t>(data.begin(), data.end()));
    // An empty write has been recorded by now but has nothing to upload.
    if (shared_->backend != BackendKind::Gl || data.empty()) return {};
    if (shared_->gl_ready()) {
        impl.realise();
        // The copy target leaves the vertex and index bindings alone; the index binding is part of
        // the bound vertex array, so using it here would change later draws.
        glBindBuffer(GL_COPY_WRITE_BUFFER, impl.name);
        glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(data.size()),
                        data.data());
        return {};
    }
    std::lock_guard lock(impl.mutex);
    // The name decides which store takes the bytes, so it is read under the same lock as the store
    // is changed.
    if (impl.name == 0) {
        // std::copy does not grow contents, which must already span the whole buffer here.
        std::copy(data.begin(), data.end(), impl.contents.begin() + static_cast<std::ptrdiff_t>(offset));
    } else {
        // The object exists in GL but this thread may not touch it. The bytes are copied because
        // the caller's span may be gone when they are used.
        impl.pending.push_back({offset, std::vector<std::uint8_t>(data.begin(), data.end())});
    }
    return {};
}

std::expected<void, std::string> Queue::write_texture(const TexelCopyTexture& destination,
                                                      std::span<const std::uint8_t> data,
                                                      const TexelDataLayout& layout, Extent2d extent) {
    if (!destination.texture) return std::unexpected(std::string("write_texture without a texture"));
    auto& impl = *destination.texture.impl_;
    const auto& d = impl.desc;
    // Surface textures are refused as well, whatever their usage says.
    if ((d.usage & TextureUsage::CopyDst) == 0 || impl.surface) {
        return std::unexpected(fmt::format("texture '{}' lacks the copy destination usage", d.label));
    }
    if (destination.x > d.width || extent.width > d.width - destination.x || destination.y > d.height ||
        extent.height > d.height - destination.y) {
        return std::unexpected(fmt::format("a write of {}x{} at {},{} does not fit texture '{}' of {}x{}",
                                           extent.width, extent.height, destination.x, destination.y, d.label,
                                           d.width, d.height));
    }
    const std::uint64_t row = std::uint64_t{extent.width} * 4;
    // The last row needs no padding: 100x2 texels at 512 bytes per row need 512 + 400 = 912 bytes,
    // not 1024.
    const std::uint64_t needed =
        extent.height == 0 ? 0 : layout.offset + std::uint64_t{layout.bytes_per_row} * (extent.height - 1) + row;
    // Several rows need a stride of at least one row, or they would overlap. A single row may
    // leave it at zero.
    if ((extent.height > 1 && layout.bytes_per_row < row) || (extent.height == 1 && layout.bytes_per_row != 0 &&
                                                              layout.bytes_per_row < row) ||
        needed > data.size()) {
        return std::unexpected(fmt::format("the data for texture '{}' are too short: {} bytes, {} per row", d.label,
                                           data.size(), layout.bytes_per_row));
    }
    shared_->record(EventKind::WriteTexture, d.label,
                    fmt::format("write_texture '{}' at={},{} size={}x{}", d.label, destination.x, destination.y,
                                extent.width, extent.height));
    if (shared_->backend != BackendKind::Gl || extent.width == 0 || extent.height == 0) return {};

    // For a single row the given stride may be zero, so the row's own length stands in for it.
    const std::uint64_t stride = extent.height == 1 ? row : layout.bytes_per_row;
    const std::uint8_t* source = data.data() + layout.offset;
    const bool whole = destination.x == 0 && destination.y == 0 && extent.width == d.width && extent.height == d.height;
    if (shared_->gl_ready()) {
        // GL reads the caller's rows where they lie when they are whole texels
        // apart; a write that covers a texture not yet made is its first and
        // only upload.
        const bool direct = stride % 4 == 0 && stride / 4 <= std::uint64_t{INT32_MAX};
        // GL counts row length in texels of 4 bytes: a stride of 3328 gives 832. The cast may
        // truncate when direct is false, but the value is then unused.
        const auto row_length = static_cast<std::uint32_t>(stride / 4);
        // False means the texture was not made from these bytes, so the ordinary upload below
        // still has to run.
        if (direct && whole && impl.realise_with(source, row_length)) return {};
        impl.realise();
        std::vector<std::uint8_t> packed;
        if (!direct) packed = packed_rows(source, stride, row, extent.height);
        glBindTexture(GL_TEXTURE_2D, impl.name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Zero tells GL that rows are as wide as the upload, which is how packed_rows lays them
        // out.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, direct ? static_cast<GLint>(row_length) : 0);
        const GLenum format =
            d.format == TextureFormat::Bgra8Unorm || d.format == TextureFormat::Bgra8UnormSrgb ? GL_BGRA : GL_RGBA;
        glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(destination.x), static_cast<GLint>(destination.y),
                        static_cast<GLsizei>(extent.width), static_cast<GLsizei>(extent.height), format,
                        GL_UNSIGNED_BYTE, direct ? source : packed.data());
        // Row length is context state; left set, it would skew later uploads that expect tight
        // rows.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        shared_->texel_bytes_uploaded += row * extent.height;
        return {};
    }
    std::lock_guard lock(impl.mutex);
    // A write over the whole texture replaces anything stored earlier, so no zero fill or merge is
    // needed.
    if (impl.name == 0 && whole) {
        impl.contents = packed_rows(source, stride, row, extent.height);
    } else if (impl.name == 0) {
        // A partial first write starts from zeros, so texels not yet written have a defined value.
        if (impl.contents.empty()) impl.contents.assign(texel_bytes(d.width, d.height), 0);
        for (std::uint32_t y = 0; y < extent.height; ++y) {
            // Stored rows are tight at the texture's width: in an 800-wide texture, a write at
            // 10,2 starts at (2 * 800 + 10) * 4 = 6440.
            std::memcpy(impl.contents.data() + (std::uint64_t{destination.y + y} * d.width + destination.x) * 4,
                        source + stride * y, row);
        }
    } else {
        impl.pending.push_back({destination.x, destination.y, extent.width, extent.height,
                                packed_rows(source, stride, row, extent.height)});
    }
    return {};
}

void Queue::submit(CommandBuffer buffer) {
    std::vector<CommandBuffer> buffers;
    buffers.push_back(std::move(buffer));
    submit(std::move(buffers));
}

void Queue::submit(std::vector<CommandBuffer> buffers) {
    // The whole batch is dropped, with a log line as the only sign, since the caller gets no
    // result.
    if (shared_->backend == BackendKind::Gl && !shared_->gl_ready()) {
        logger.error("Commands submitted away from the device's thread were dropped");
        return;
    }
    if (shared_->backend == BackendKind::Gl) shared_->delete_queued();
    for (const auto& buffer : buffers) {
        if (!buffer) continue;
        const auto& list = *buffer.list_;
        // One encoding error refuses the whole command buffer, so none of its commands run; later
        // buffers still do. All errors are logged, but the event carries only the first.
        if (!list.errors.empty()) {
            for (const auto& error : list.errors) {
                logger.warn("Command buffer '{}' refused: {}", list.label, error);
            }
            shared_->record(EventKind::Submit, list.label,
                            fmt::format("submit '{}' refused: {}", list.label, list.errors.front()));
            continue;
        }
        if (shared_->recorder != nullptr) {
            shared_->record(EventKind::Submit, list.label, fmt::format("submit '{}'", list.label));
            for (const auto& command : list.commands) {
                shared_->record(event_kind(command), label_of(command), describe(command));
            }
        } else {
            gl_execute(*shared_, list);
        }
    }
}

void Queue::flush() {
    if (shared_->backend != BackendKind::Gl) return;
    // Returns before the list is taken, so the tracked objects remain for a later flush.
    if (!shared_->gl_ready()) {
        logger.error("A flush away from the device's thread was ignored");
        return;
    }
    std::vector<std::weak_ptr<Realisable>> tracked;
    {
        std::lock_guard lock(shared_->mutex);
        // Taking the list under the lock and realising outside it keeps other threads from waiting
        // on GL work. Objects tracked after the swap wait for the next flush.
        tracked.swap(shared_->unrealised);
    }
    for (const auto& weak : tracked) {
        // Weak references let an object die before the flush; it is then skipped.
        if (auto object = weak.lock()) object->realise();
    }
    shared_->delete_queued();
}

}  // namespace horavelle_platform::gpu
