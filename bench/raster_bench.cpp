// Rasterising the built-in face: the whole drawing at full HD, one bead glyph
// cut to its box, one group at window scale, and parsing alone.

#include "builtin_face/builtin_face.hpp"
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

// Pixels per drawing unit of the face fitted into full HD.
float full_hd_scale(const raster::SvgTree& tree) {
    return std::min(float(WIDTH) / tree.width(), float(HEIGHT) / tree.height());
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

void BM_RenderGroupCroppedBeadGlyph(benchmark::State& state) {
    const raster::SvgTree tree = builtin_tree();
    const float scale = full_hd_scale(tree);
    for (auto _ : state) {
        auto glyph = raster::render_group_cropped(tree, "bit_1", scale);
        if (!glyph) state.SkipWithError(glyph.error().c_str());
        benchmark::DoNotOptimize(glyph);
    }
}
BENCHMARK(BM_RenderGroupCroppedBeadGlyph)->Unit(benchmark::kMillisecond);

void BM_RenderGroupAtWindowScaleFullHd(benchmark::State& state) {
    const raster::SvgTree tree = builtin_tree();
    for (auto _ : state) {
        auto group = raster::render_group_at_window_scale(tree, "glass", WIDTH, HEIGHT);
        if (!group) state.SkipWithError(group.error().c_str());
        benchmark::DoNotOptimize(group);
    }
}
BENCHMARK(BM_RenderGroupAtWindowScaleFullHd)->Unit(benchmark::kMillisecond);

}  // namespace
