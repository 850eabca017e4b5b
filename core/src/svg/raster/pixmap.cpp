// Pixel maps: premultiplied RGBA bytes, rows from the top.

#include "horavelle_core/svg/raster.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace horavelle_core::svg::raster {

namespace detail {

namespace {
// From this size on, pixel bytes are fresh pages straight from the kernel,
// which may back them with huge pages: a full-screen picture then costs a
// few dozen page faults instead of thousands, and its untouched parts read
// as the shared zero page. (A loading frame at 3840 x 2160 spent about as
// long faulting its picture in as drawing it.)
constexpr std::size_t LARGE = std::size_t{4} << 20;
}  // namespace

void* allocate_zeroed(std::size_t bytes) {
    if (bytes < LARGE) {
        void* block = std::calloc(std::max<std::size_t>(bytes, 1), 1);
        if (block == nullptr) throw std::bad_alloc();
        return block;
    }
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    (void)madvise(block, bytes, MADV_HUGEPAGE);  // a hint: without huge pages the block works the same
    return block;
}

void release_zeroed(void* block, std::size_t bytes) noexcept {
    if (bytes < LARGE) {
        std::free(block);
        return;
    }
    munmap(block, bytes);
}

}  // namespace detail

std::optional<Pixmap> Pixmap::create(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0 || width >= PIXMAP_WIDTH_LIMIT) return std::nullopt;
    const std::size_t bytes = std::size_t{width} * height * 4;
    try {
        // Fully transparent from the allocation itself.
        return Pixmap(width, height, PixelBytes(bytes));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
}

std::span<const std::uint8_t, 4> Pixmap::pixel(std::uint32_t x, std::uint32_t y) const {
    const std::size_t at = (std::size_t{y} * width_ + x) * 4;
    return std::span<const std::uint8_t, 4>(data_.data() + at, 4);
}

void Pixmap::fill(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    for (std::size_t i = 0; i + 3 < data_.size(); i += 4) {
        data_[i] = r;
        data_[i + 1] = g;
        data_[i + 2] = b;
        data_[i + 3] = a;
    }
}

PixelBytes Pixmap::take_data() && {
    width_ = 0;
    height_ = 0;
    return std::move(data_);
}

}  // namespace horavelle_core::svg::raster
