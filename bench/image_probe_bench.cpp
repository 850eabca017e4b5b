// Reading the size an image declares, for headers that declare the largest
// size each format takes (65535 a side where it can), and refusing a face
// whose background, hand, glyph set and sprite hold such images. Besides the
// time, each reports "peak_rise_MiB": how far the process's peak resident set
// rose above the resident set at its start (one probe is what matters: no
// image is ever decoded).

#include "support/peak_memory.hpp"
#include "svg-raster/image_headers.hpp"
#include "svg/raster/image_probe.hpp"
#include "horavelle_core/svg/raster.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

namespace raster = horavelle_core::svg::raster;
namespace detail = horavelle_core::svg::raster::detail;
using namespace image_headers;

namespace {

struct Sample {
    const char* name;
    const char* mime_type;
    std::string bytes;
};

std::string tga(std::uint32_t width, std::uint32_t height) {
    std::string out("\x00\x00\x0a\x00\x00\x00\x00\x00\x00\x00\x00\x00", 12);
    put_le16(out, width);
    put_le16(out, height);
    return out + std::string("\x18\x20\xff\x00\x00\xff", 6);
}

const Sample& sample(std::size_t index) {
    static const Sample samples[] = {
        {"png", "image/png", png(65535, 65535)},
        {"jpeg", "image/jpeg", jpeg(65500, 65500)},
        {"gif", "image/gif", gif(65535, 65535)},
        {"pnm", "image/x-portable-pixmap", "P6\n65535 65535\n255\n" + std::string(16, '\0')},
        {"tga", "image/x-tga", tga(65535, 65535)},
        {"svg", "image/svg+xml", svg(65535, 65535)},
        {"icns holding png", "image/x-icns", icns_holding(png(65535, 65535))},
        {"quicktime holding png", "image/x-quicktime", quicktime_holding(png(65535, 65535))},
    };
    return samples[index];
}

void BM_DeclaredSize(benchmark::State& state) {
    const Sample& s = sample(static_cast<std::size_t>(state.range(0)));
    state.SetLabel(s.name);
    const bench_support::PeakWindow window;
    for (auto _ : state) {
        const auto format = detail::image_format(s.mime_type, s.bytes);
        if (!format) std::abort();
        auto declared = detail::declared_image(*format, s.bytes);
        for (const auto part : declared.parts) {
            const auto part_format = detail::image_format("", part);
            if (part_format) benchmark::DoNotOptimize(detail::declared_image(*part_format, part));
        }
        benchmark::DoNotOptimize(declared);
    }
    state.counters["peak_rise_MiB"] = window.rise_mib();
}
BENCHMARK(BM_DeclaredSize)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

// Background, hand, glyph set and sprite, each with an image of 20000 to 65535 pixels a side.
std::string face_with_huge_images() {
    auto image = [](std::uint32_t width, std::uint32_t height) {
        return fmt::format(R"(<image width="50" height="50" href="{}"/>)", data_url("image/png", png(width, height)));
    };
    return fmt::format(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="600" height="600"><metadata><horavelle>)"
        R"(<rotate id="hand" value="$second * 6"/><sprite id="glyphs" value="$second % 2" glyphs="gl" at="spot"/>)"
        R"(<sprite id="spr" value="$second % 2"/></horavelle></metadata>{}<g id="hand">{}</g>)"
        R"(<g id="gl_0">{}</g><g id="gl_1"/><g id="spr"><g id="spr_0">{}</g><g id="spr_1"/></g>)"
        R"(<circle id="spot" cx="120" cy="480" r="2"/></svg>)",
        image(20000, 20000), image(65535, 65535), image(30000, 40000), image(50000, 20000));
}

void BM_RefuseFaceWithHugeImages(benchmark::State& state) {
    const std::string face = face_with_huge_images();
    const bench_support::PeakWindow window;
    for (auto _ : state) {
        auto tree = raster::parse_svg_tree(face);
        if (tree) std::abort();
        state.SetLabel(tree.error());
    }
    state.counters["peak_rise_MiB"] = window.rise_mib();
}
BENCHMARK(BM_RefuseFaceWithHugeImages)->Unit(benchmark::kMicrosecond);

}  // namespace
