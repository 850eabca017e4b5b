#pragma once
// One benchmark iteration = one render_groups_cropped of a glyph set, as the
// glyph renderer makes it, with the peak resident set that the call adds
// (bench/support/peak_memory.hpp) and what it made.
//
// Counters, per call (the worst of the iterations for the peak):
//   peak_rise_mib   how far the resident set rose above what it was before the
//                   call, the glyph pictures it returns included
//   output_mib      the bytes of those pictures
//   rss_mib         the resident set before the call (the parsed drawing held)
//   texts_parsed    texts librsvg was given to parse during the call
//   groups_drawn    groups drawn alone during the call
//   peak_reset      1 when the kernel took the high-water mark's reset (0: the
//                   peak is the process's since its start)
// The label gives the number of glyphs and the largest picture's size, or the
// call's error.

#include "../support/peak_memory.hpp"

#include "horavelle_core/svg/raster.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bench_glyph_cost {

namespace raster = horavelle_core::svg::raster;
using bench_support::PeakWindow;

// The glyph scale of a window: the drawing fitted into the clock box of 90 %
// of each side (the default size), in pixels per drawing unit.
inline float glyph_scale(const raster::SvgTree& tree, std::uint32_t window_width, std::uint32_t window_height) {
    const float box_width = std::round(float(window_width) * 0.9f);
    const float box_height = std::round(float(window_height) * 0.9f);
    return std::min(box_width / tree.width(), box_height / tree.height());
}

// The largest texture of Mesa's software renderer, which the glyph renderer
// passes to the call as the largest side of a glyph's picture.
inline constexpr std::uint32_t TEXTURE_SIDE = 16384;

// What a failing call does to the benchmark: stop it with the error, or
// report the error as its label and keep the time and memory.
enum class OnError { Skip, Label };

inline void measure_set(benchmark::State& state, const raster::SvgTree& tree, const std::vector<std::string>& ids,
                        float scale, OnError on_error) {
    double worst_rise = 0, rss = 0, output = 0;
    std::uint64_t texts = 0, groups = 0;
    bool reset = true;
    std::string label;
    for (auto _ : state) {
        state.PauseTiming();
        const std::uint64_t texts_before = raster::texts_parsed();
        const std::uint64_t groups_before = raster::groups_drawn();
        const PeakWindow window;
        state.ResumeTiming();
        auto glyphs = raster::render_groups_cropped(tree, ids, scale, TEXTURE_SIDE);
        state.PauseTiming();
        worst_rise = std::max(worst_rise, window.rise_mib());
        rss = window.start_mib();
        reset = reset && window.reset();
        texts = raster::texts_parsed() - texts_before;
        groups = raster::groups_drawn() - groups_before;
        if (glyphs) {
            std::uint64_t bytes = 0;
            const raster::Pixmap* largest = nullptr;
            for (const auto& glyph : *glyphs) {
                bytes += glyph.pixmap.data().size();
                if (!largest || glyph.pixmap.data().size() > largest->data().size()) largest = &glyph.pixmap;
            }
            label = "drawn " + std::to_string(glyphs->size());
            if (largest) label += ", largest " + std::to_string(largest->width()) + "x" + std::to_string(largest->height());
            output = double(bytes) / (1024.0 * 1024.0);
        } else {
            label = glyphs.error();
            output = 0;
            if (on_error == OnError::Skip) {
                state.SkipWithError(label.c_str());
                break;
            }
        }
        { auto released = std::move(glyphs); }
        state.ResumeTiming();
    }
    state.counters["peak_rise_mib"] = worst_rise;
    state.counters["output_mib"] = output;
    state.counters["rss_mib"] = rss;
    state.counters["texts_parsed"] = double(texts);
    state.counters["groups_drawn"] = double(groups);
    state.counters["peak_reset"] = reset ? 1 : 0;
    if (label.size() > 200) label = label.substr(0, 200) + "...";
    state.SetLabel(label);
}

}  // namespace bench_glyph_cost
