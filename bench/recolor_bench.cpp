// Recolouring the built-in face, as every restyle does: the bead tint alone, and
// the tint with a fill over the whole drawing.
#include "horavelle_core/svg/recolor.hpp"

#include "builtin_face/builtin_face.hpp"

#include <benchmark/benchmark.h>

namespace {

using horavelle_core::settings::Rgb;
using namespace horavelle_core::svg::recolor;
using horavelle_windows::builtin_face::BUILTIN_FACE_SVG;

void recolour(benchmark::State& state, std::vector<RecolourRequest> requests) {
    for (auto _ : state) {
        auto result = recolour_svg(BUILTIN_FACE_SVG, requests);
        if (!result) state.SkipWithError(result.error().c_str());
        benchmark::DoNotOptimize(result);
    }
}

void BM_RecolourBeadTint(benchmark::State& state) {
    recolour(state, {{{"beadOn-body"}, ColourChange::shift(Rgb{255, 0, 0}, Rgb{0, 128, 255})}});
}
BENCHMARK(BM_RecolourBeadTint)->Unit(benchmark::kMillisecond);

void BM_RecolourTintAndFill(benchmark::State& state) {
    recolour(state, {
                        {{"beadOn-body"}, ColourChange::shift(Rgb{255, 0, 0}, Rgb{0, 128, 255})},
                        {{"glass", "bead-off", "bolt"}, ColourChange::set(Rgb{40, 40, 40})},
                    });
}
BENCHMARK(BM_RecolourTintAndFill)->Unit(benchmark::kMillisecond);

}  // namespace
