// Glyphs whose boxes reach far: the time and the peak memory of drawing a
// glyph set of one glyph (render_groups_cropped), and whether the call
// succeeds (its label: the picture's size, or the error). All drawings are
// 900 x 900 units with the one glyph g_0.
//
//   thin_bar/<window height>     a bar 8 x 90 units in the middle, no filter,
//                                at the glyph scale of a 16:9 window 1080 and
//                                2160 pixels high (1.08 and 2.16)
//   thin_blur/<window height>    the same bar through a small blur
//                                (stdDeviation 2.5, the default filter region)
//   long_blur/<window height>    a bar 8 x 800 units, the face's height,
//                                through the same blur, at the same scales
//   tall_region_bar/<height>     the blurred bar with a filter region of
//                                height="250" or "420" (times the bar's
//                                height), at the glyph scale of the offscreen
//                                driver's 1024 x 768 window (691 / 900)
//   tall_region_wide/<height>    a bar 383 x 91.482 units through the same
//                                filters at the same scale: the region is
//                                353 x 17560 pixels (353 x 29501 for 420),
//                                a texture the program refuses
//   opacity_tall_rect            a group of opacity 0.5 holding a 2 x 30,000
//                                rectangle, at 1 pixel per unit
//
// (A vertical stroke would not do for the bar: its box has no width, and a
// filter whose region is a share of that box draws nothing.)
//
// The counters are set_call.hpp's; a benchmark means most in a process of its
// own (bench/glyph_cost/glyph_cost_bench.py runs them so).
//
//   bench-glyph_reach --write-faces DIR   writes the faces as face files

#include "glyph_cost/bench_main.hpp"
#include "glyph_cost/set_call.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace bench_glyph_cost;

// A 900 x 900 face whose glyph set g has the one glyph `glyph` (the group
// g_0 and what it holds), shown at the middle of the face.
std::string face(const std::string& defs, const std::string& glyph) {
    return fmt::format(
        R"~(<svg xmlns="http://www.w3.org/2000/svg" width="900" height="900" viewBox="0 0 900 900">)~"
        "\n"
        R"~(<metadata><horavelle><sprite id="show_g" value="0" glyphs="g" at="slot"/></horavelle></metadata>)~"
        "\n<defs>{}</defs>\n"
        R"~(<rect width="900" height="900" fill="#203040"/><circle id="slot" cx="450" cy="450" r="1" fill="none"/>)~"
        "\n"
        R"~(<g id="g_0">{}</g>)~"
        "\n</svg>\n",
        defs, glyph);
}

// A tall thin glyph, such as a one or a bar: 8 x 90 units in the middle.
std::string bar(std::string_view attributes) {
    return fmt::format(R"~(<rect x="446" y="405" width="8" height="90" fill="#f0f0f0"{}/>)~", attributes);
}

std::string blur(std::string_view region) {
    return fmt::format(R"~(<filter id="soft"{}><feGaussianBlur stdDeviation="2.5"/></filter>)~", region);
}

// A long thin glyph: a bar 8 x 800 units, the height of the face.
std::string long_bar(std::string_view attributes) {
    return fmt::format(R"~(<rect x="446" y="50" width="8" height="800" fill="#f0f0f0"{}/>)~", attributes);
}

std::string thin_bar() { return face("", bar("")); }
std::string thin_blur() { return face(blur(""), bar(R"~( filter="url(#soft)")~")); }
std::string long_blur() { return face(blur(""), long_bar(R"~( filter="url(#soft)")~")); }
std::string tall_region(int height) {
    return face(blur(fmt::format(R"~( height="{}")~", height)), bar(R"~( filter="url(#soft)")~"));
}

// A wide glyph whose filter region of height="250" makes a picture of
// 353 x 17560 pixels at the offscreen window's glyph scale.
std::string wide_bar(std::string_view attributes) {
    return fmt::format(R"~(<rect x="258.5" y="404.259" width="383" height="91.482" fill="#f0f0f0"{}/>)~", attributes);
}
std::string tall_region_wide(int height) {
    return face(blur(fmt::format(R"~( height="{}")~", height)), wide_bar(R"~( filter="url(#soft)")~"));
}

std::string opacity_tall_rect() {
    return face("", R"~(<g opacity="0.5"><rect x="449" y="0" width="2" height="30000" fill="#f0f0f0"/></g>)~");
}

// The glyph set at `scale`, or at the offscreen window's glyph scale for 0.
void measure(benchmark::State& state, const std::string& text, float scale_or_zero) {
    auto tree = raster::parse_svg_tree(text);
    if (!tree) {
        state.SkipWithError(tree.error().c_str());
        return;
    }
    const float scale = scale_or_zero > 0 ? scale_or_zero : glyph_scale(*tree, 1024, 768);
    state.counters["scale"] = scale;
    measure_set(state, *tree, {"g_0"}, scale, OnError::Label);
}

// The glyph scale of a 16:9 window `height` pixels high.
float window_scale(std::int64_t height) {
    const auto h = static_cast<std::uint32_t>(height);
    return std::min(std::round(float(h * 16 / 9) * 0.9f), std::round(float(h) * 0.9f)) / 900.0f;
}

void BM_ThinBar(benchmark::State& state) { measure(state, thin_bar(), window_scale(state.range(0))); }
BENCHMARK(BM_ThinBar)->Name("thin_bar")->Arg(1080)->Arg(2160)->Unit(benchmark::kMillisecond);

void BM_ThinBlur(benchmark::State& state) { measure(state, thin_blur(), window_scale(state.range(0))); }
BENCHMARK(BM_ThinBlur)->Name("thin_blur")->Arg(1080)->Arg(2160)->Unit(benchmark::kMillisecond);

void BM_LongBlur(benchmark::State& state) { measure(state, long_blur(), window_scale(state.range(0))); }
BENCHMARK(BM_LongBlur)->Name("long_blur")->Arg(1080)->Arg(2160)->Unit(benchmark::kMillisecond);

void BM_TallRegion(benchmark::State& state) { measure(state, tall_region(int(state.range(0))), 0); }
BENCHMARK(BM_TallRegion)->Name("tall_region_bar")->Arg(250)->Arg(420)->Unit(benchmark::kMillisecond);

void BM_TallRegionWide(benchmark::State& state) { measure(state, tall_region_wide(int(state.range(0))), 0); }
BENCHMARK(BM_TallRegionWide)->Name("tall_region_wide")->Arg(250)->Arg(420)->Unit(benchmark::kMillisecond);

void BM_OpacityTallRect(benchmark::State& state) { measure(state, opacity_tall_rect(), 1.0f); }
BENCHMARK(BM_OpacityTallRect)->Name("opacity_tall_rect")->Unit(benchmark::kMillisecond);

NamedFaces faces() {
    return {{"thin_blur", thin_blur()},
            {"long_blur", long_blur()},
            {"tall_region_bar_250", tall_region(250)},
            {"tall_region_wide_250", tall_region_wide(250)},
            {"tall_region_wide_420", tall_region_wide(420)},
            {"opacity_tall_rect", opacity_tall_rect()}};
}

}  // namespace

int main(int argc, char** argv) { return run_or_write_faces(argc, argv, faces); }
