// Rasterising the built-in face: the whole drawing at full HD, bead glyphs cut
// to their boxes (one, and the set of ten), one group at window scale, the
// loading picture, and parsing alone.

#include "builtin_face/builtin_face.hpp"
#include "horavelle_core/renderer/svg/loading.hpp"
#include "horavelle_core/svg/raster.hpp"

#include <benchmark/benchmark.h>

namespace raster = horavelle_core::svg::raster;
using horavelle_windows::builtin_face::BUILTIN_FACE_SVG;

namespace {

constexpr std::uint32_t WIDTH = 1920;
constexpr std::uint32_t HEIGHT = 1080;

raster::SvgTree builtin_tree() {
    auto tree = raster::parse_svg_tree(BUILTIN_FACE_SVG);
    if (!tree) std::abort();
    return std::move(*tree);
}

void BM_ParseBuiltinFace(benchmark::State& state) {
    for (auto _ : state) {
        auto tree = raster::parse_svg_tree(BUILTIN_FACE_SVG);
        benchmark::DoNotOptimize(tree);
    }
}
BENCHMARK(BM_ParseBuiltinFace)->Unit(benchmark::kMillisecond);

void BM_RenderSvgToFitBuiltinFaceFullHd(benchmark::State& state) {
    for (auto _ : state) {
        raster::Pixmap pixmap = raster::render_svg_to_fit(BUILTIN_FACE_SVG, WIDTH, HEIGHT);
        benchmark::DoNotOptimize(pixmap.data().data());
    }
}
BENCHMARK(BM_RenderSvgToFitBuiltinFaceFullHd)->Unit(benchmark::kMillisecond);

// The clock box of a 16:9 window `height` pixels high, as the built-in face
// takes it (90 % of each side), in pixels per drawing unit.
float clock_box_scale(const raster::SvgTree& tree, std::int64_t height) {
    const float box_width = std::round(float(height) * 16 / 9 * 0.9f), box_height = std::round(float(height) * 0.9f);
    return std::min(box_width / tree.width(), box_height / tree.height());
}

void BM_RenderGroupCroppedBeadGlyph(benchmark::State& state) {
    const raster::SvgTree tree = builtin_tree();
    const float scale = clock_box_scale(tree, state.range(0));
    for (auto _ : state) {
        auto glyph = raster::render_group_cropped(tree, "bit_1", scale);
        if (!glyph) state.SkipWithError(glyph.error().c_str());
        benchmark::DoNotOptimize(glyph);
    }
}
BENCHMARK(BM_RenderGroupCroppedBeadGlyph)->Arg(1080)->Arg(2160)->Unit(benchmark::kMillisecond);

// The ten bead glyphs of the built-in face, as a glyph set is made (together),
// and one at a time.
std::vector<std::string> bead_ids() {
    std::vector<std::string> ids;
    for (int i = 0; i < 10; ++i) ids.push_back("bit_" + std::to_string(i));
    return ids;
}

void BM_RenderBeadGlyphSet(benchmark::State& state) {
    const raster::SvgTree tree = builtin_tree();
    const float scale = clock_box_scale(tree, state.range(0));
    const auto ids = bead_ids();
    for (auto _ : state) {
        auto glyphs = raster::render_groups_cropped(tree, ids, scale);
        if (!glyphs) state.SkipWithError(glyphs.error().c_str());
        benchmark::DoNotOptimize(glyphs);
    }
}
BENCHMARK(BM_RenderBeadGlyphSet)->Arg(1080)->Arg(2160)->Unit(benchmark::kMillisecond);

void BM_RenderBeadGlyphsOneByOne(benchmark::State& state) {
    const raster::SvgTree tree = builtin_tree();
    const float scale = clock_box_scale(tree, state.range(0));
    const auto ids = bead_ids();
    for (auto _ : state) {
        for (const auto& id : ids) {
            auto glyph = raster::render_group_cropped(tree, id, scale);
            if (!glyph) state.SkipWithError(glyph.error().c_str());
            benchmark::DoNotOptimize(glyph);
        }
    }
}
BENCHMARK(BM_RenderBeadGlyphsOneByOne)->Arg(1080)->Arg(2160)->Unit(benchmark::kMillisecond);

void BM_RenderGroupAtWindowScaleFullHd(benchmark::State& state) {
    const raster::SvgTree tree = builtin_tree();
    for (auto _ : state) {
        auto group = raster::render_group_at_window_scale(tree, "glass", WIDTH, HEIGHT);
        if (!group) state.SkipWithError(group.error().c_str());
        benchmark::DoNotOptimize(group);
    }
}
BENCHMARK(BM_RenderGroupAtWindowScaleFullHd)->Unit(benchmark::kMillisecond);

// One loading picture: the logo filled in and rasterised at a 16:9 window's
// size, as every loading frame does.
void BM_RenderLoadingPicture(benchmark::State& state) {
    const auto height = static_cast<std::uint32_t>(state.range(0));
    const std::uint32_t width = height * 16 / 9;
    float angle = 0;
    for (auto _ : state) {
        const std::string text = horavelle_core::renderer::svg::loading::fill_template(angle);
        raster::Pixmap picture = raster::render_svg_to_fit(text, width, height);
        benchmark::DoNotOptimize(picture.data().data());
        angle += 7.5f;
    }
}
BENCHMARK(BM_RenderLoadingPicture)->Arg(1080)->Arg(2160)->Unit(benchmark::kMillisecond);

}  // namespace
