#pragma once
// Test helpers: a GL device drawing into a small hidden window, pixel maps from
// texel lists, and read-back pictures saved as PNG files for a look.

#include "horavelle_core/renderer/gpu.hpp"
#include "support/gl_target.hpp"

#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace renderer_gpu_test {

namespace wgpu = horavelle_platform::gpu;
using horavelle_core::svg::raster::Pixmap;

using Rgba = std::array<int, 4>;

// A pixel map of `w` x `h` texels given row by row from the top.
inline Pixmap pixmap_of(std::uint32_t w, std::uint32_t h, const std::vector<Rgba>& texels) {
    auto pixmap = *Pixmap::create(w, h);
    auto data = pixmap.data();
    for (std::size_t i = 0; i < texels.size() && i < std::size_t{w} * h; ++i) {
        for (int c = 0; c < 4; ++c) data[i * 4 + c] = static_cast<std::uint8_t>(texels[i][c]);
    }
    return pixmap;
}

using horavelle_test::texel;

// Writes the picture (premultiplied RGBA, rows from the top) as a PNG into the
// tests' output folder.
inline void save_png(const wgpu::Image& image, const std::string& name) {
    auto* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(image.width),
                                               static_cast<int>(image.height));
    cairo_surface_flush(surface);
    auto* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const auto* s = image.rgba.data() + (std::size_t{y} * image.width + x) * 4;
            // cairo's ARGB32 is a native-endian 32-bit word: B, G, R, A in memory here.
            const std::uint32_t word = (std::uint32_t{s[3]} << 24) | (std::uint32_t{s[0]} << 16) |
                                       (std::uint32_t{s[1]} << 8) | std::uint32_t{s[2]};
            std::memcpy(data + static_cast<std::size_t>(y) * stride + x * 4, &word, 4);
        }
    }
    cairo_surface_mark_dirty(surface);
    const std::string path = std::string(HORAVELLE_TEST_OUTPUT) + "/" + name;
    EXPECT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS) << path;
    cairo_surface_destroy(surface);
}

// A GL device on a hidden window whose surface has the renderer's own format.
class GlTarget : public horavelle_test::GlTarget {
public:
    explicit GlTarget(std::uint32_t width = 16, std::uint32_t height = 16)
        : horavelle_test::GlTarget(width, height, &horavelle_core::renderer::gpu::choose_surface_format) {}
};

}  // namespace renderer_gpu_test
