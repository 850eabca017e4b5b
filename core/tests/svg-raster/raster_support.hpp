#pragma once
// Helpers for the raster tests: small drawings and PNG output for looking at results.

#include "horavelle_core/svg/raster.hpp"

#include <cairo.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace raster_test {

inline std::string svg(std::string_view size_attributes, std::string_view body) {
    return fmt::format(R"(<svg xmlns="http://www.w3.org/2000/svg" {}>{}</svg>)", size_attributes, body);
}

inline std::string read_fixture(std::string_view name) {
    std::ifstream in(fmt::format("{}/{}", HORAVELLE_TEST_DATA, name), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Writes the pixel map to HORAVELLE_TEST_OUTPUT/<name>.png for a look.
inline void save_png(const horavelle_core::svg::raster::Pixmap& pixmap, std::string_view name) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(pixmap.width()),
                                                          static_cast<int>(pixmap.height()));
    cairo_surface_flush(surface);
    unsigned char* out = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (std::uint32_t y = 0; y < pixmap.height(); ++y) {
        for (std::uint32_t x = 0; x < pixmap.width(); ++x) {
            const auto p = pixmap.pixel(x, y);
            const std::uint32_t word = (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) |
                                       (std::uint32_t{p[1]} << 8) | p[2];
            std::memcpy(out + y * stride + x * 4, &word, 4);
        }
    }
    cairo_surface_mark_dirty(surface);
    cairo_surface_write_to_png(surface, fmt::format("{}/{}.png", HORAVELLE_TEST_OUTPUT, name).c_str());
    cairo_surface_destroy(surface);
}

struct Rgba {
    int r, g, b, a;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

inline Rgba at(const horavelle_core::svg::raster::Pixmap& pixmap, std::uint32_t x, std::uint32_t y) {
    const auto p = pixmap.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

inline std::ostream& operator<<(std::ostream& out, const Rgba& c) {
    return out << "rgba(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// Ends the process with SIGALRM when one test runs for longer than `seconds`:
// a draw that never ends (one waiting for a drawing's lock that another never
// gives back, say) would otherwise hold up the whole program until the
// runner's time-out, which names no test. No bound on how fast anything runs.
class HangGuardPerTest : public ::testing::EmptyTestEventListener {
public:
    explicit HangGuardPerTest(unsigned seconds) : seconds_(seconds) {}
    void OnTestStart(const ::testing::TestInfo&) override { ::alarm(seconds_); }
    void OnTestEnd(const ::testing::TestInfo&) override { ::alarm(0); }

private:
    unsigned seconds_;
};

// A 4 x 4 picture of four coloured squares (red, green / blue, yellow), as a
// data URL for an image's href.
inline constexpr std::string_view PNG =
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAYAAACp8Z5+AAAAHklEQVR4nGP4z8DwH4QZFkAxhgCU///"
    "DCQYwxhAAABCUIUnrE1g9AAAAAElFTkSuQmCC";

inline constexpr Rgba RED{255, 0, 0, 255};
inline constexpr Rgba CLEAR{0, 0, 0, 0};

}  // namespace raster_test
