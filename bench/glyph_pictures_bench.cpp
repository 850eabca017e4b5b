// Glyph sets of embedded pictures: the time and the peak memory of drawing a
// whole set (render_groups_cropped of all its glyphs) when every picture is
// placed by its own transform, against the same pictures placed by the
// transform of their glyph group:
//
//   own_transform    <g id="d_3"><image width=".." height=".." transform="translate(..)" href="data:.."/></g>
//   group_transform  <g id="d_3" transform="translate(..)"><image width=".." height=".." href="data:.."/></g>
//
// The faces, each in both placements, pictures side by side in a grid:
//   noisy_400x10     ten noise-like 400 x 400 PNGs, 400 units a side, 2000 x 800
//                    drawing (about 3 MB of text), one glyph set d_0..d_9
//   smooth_1000x10   ten smooth 1000 x 1000 PNGs (gradients, small text) in
//                    the same places
//   noisy_100x20     twenty noise 100 x 100 PNGs, 200 units a side, 2000 x 400
//                    drawing (about 0.79 MB of text), two glyph sets a_ and b_
//
// Benchmarks: set/<face>/<placement>/<window height>, all glyphs of the face
// in one call, at the glyph scale of a 16:9 window of that height. The
// counters are set_call.hpp's; a benchmark means most in a process of its own
// (bench/glyph_cost/glyph_cost_bench.py runs them so).
//
//   bench-glyph_pictures --write-faces DIR   writes the faces as face files

#include "glyph_cost/bench_main.hpp"
#include "glyph_cost/set_call.hpp"

#include <cairo.h>
#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace bench_glyph_cost;

enum class Placement { OwnTransform, GroupTransform };

struct FaceKind {
    const char* name;
    int pixels;          // the picture's side in pixels
    int count;           // pictures
    bool noisy;          // noise (does not compress much) or smooth gradients
    unsigned noise_mask; // the noise's bits per channel
    int columns;         // pictures per row
    int cell;            // the picture's side in drawing units
};

constexpr std::array<FaceKind, 3> KINDS{{
    {"noisy_400x10", 400, 10, true, 0x0b, 5, 400},
    {"smooth_1000x10", 1000, 10, false, 0, 5, 400},
    {"noisy_100x20", 100, 20, true, 0xff, 10, 200},
}};

const char* placement_name(Placement placement) {
    return placement == Placement::OwnTransform ? "own_transform" : "group_transform";
}

// A deterministic sequence (xorshift32), seeded per picture.
struct Noise {
    std::uint32_t state;
    std::uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

cairo_status_t append_png(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

std::string base64(const std::string& bytes) {
    static constexpr char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t v = std::uint32_t(std::uint8_t(bytes[i])) << 16 |
                                std::uint32_t(std::uint8_t(bytes[i + 1])) << 8 | std::uint8_t(bytes[i + 2]);
        out += DIGITS[v >> 18 & 63];
        out += DIGITS[v >> 12 & 63];
        out += DIGITS[v >> 6 & 63];
        out += DIGITS[v & 63];
    }
    if (i + 1 == bytes.size()) {
        const std::uint32_t v = std::uint32_t(std::uint8_t(bytes[i])) << 16;
        out += DIGITS[v >> 18 & 63];
        out += DIGITS[v >> 12 & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const std::uint32_t v = std::uint32_t(std::uint8_t(bytes[i])) << 16 | std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
        out += DIGITS[v >> 18 & 63];
        out += DIGITS[v >> 12 & 63];
        out += DIGITS[v >> 6 & 63];
        out += '=';
    }
    return out;
}

// Picture `index` of a kind, an opaque PNG written by cairo: noise over a
// gradient, or a smooth gradient with a soft disc, each picture its own.
std::string picture_png(const FaceKind& kind, int index) {
    const int side = kind.pixels;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, side, side);
    if (kind.noisy) {
        Noise noise{0x9e3779b9u ^ std::uint32_t(index * 7919 + side)};
        cairo_surface_flush(surface);
        unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < side; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * stride);
            for (int x = 0; x < side; ++x) {
                const std::uint32_t n = noise.next();
                const std::uint32_t r = (x * 200 / side + (n & kind.noise_mask)) & 0xff;
                const std::uint32_t g = (y * 200 / side + (n >> 8 & kind.noise_mask >> 1)) & 0xff;
                const std::uint32_t b = (index * 23 + (n >> 16 & kind.noise_mask >> 1)) & 0xff;
                row[x] = r << 16 | g << 8 | b;
            }
        }
        cairo_surface_mark_dirty(surface);
    } else {
        cairo_t* cr = cairo_create(surface);
        cairo_pattern_t* linear = cairo_pattern_create_linear(0, 0, side, side);
        cairo_pattern_add_color_stop_rgb(linear, 0, 0.1 + 0.08 * index, 0.2, 0.5);
        cairo_pattern_add_color_stop_rgb(linear, 1, 0.9, 0.7 - 0.05 * index, 0.2);
        cairo_set_source(cr, linear);
        cairo_paint(cr);
        cairo_pattern_destroy(linear);
        const double c = side / 2.0;
        cairo_pattern_t* radial = cairo_pattern_create_radial(c, c, side * 0.05, c, c, side * 0.4);
        cairo_pattern_add_color_stop_rgba(radial, 0, 1, 1, 1, 0.9);
        cairo_pattern_add_color_stop_rgba(radial, 1, 1, 1, 1, 0);
        cairo_set_source(cr, radial);
        cairo_paint(cr);
        cairo_pattern_destroy(radial);
        cairo_destroy(cr);
    }
    std::string png;
    if (cairo_surface_write_to_png_stream(surface, append_png, &png) != CAIRO_STATUS_SUCCESS) std::abort();
    cairo_surface_destroy(surface);
    return png;
}

// The glyph ids of a face: one set d_0..d_9, or a_0..a_9 and b_0..b_9.
std::vector<std::string> glyph_ids(const FaceKind& kind) {
    std::vector<std::string> ids;
    for (int i = 0; i < kind.count; ++i) {
        ids.push_back(kind.count <= 10 ? fmt::format("d_{}", i) : fmt::format("{}_{}", i < 10 ? 'a' : 'b', i % 10));
    }
    return ids;
}

// The face: a background, a glyph sprite per set showing the second's units
// at a marker, and the pictures in a grid.
std::string face_text(const FaceKind& kind, Placement placement) {
    static std::map<std::string, std::vector<std::string>> pictures;
    auto& encoded = pictures[kind.name];
    if (encoded.empty()) {
        for (int i = 0; i < kind.count; ++i) encoded.push_back(base64(picture_png(kind, i)));
    }
    const int rows = (kind.count + kind.columns - 1) / kind.columns;
    const int width = kind.columns * kind.cell, height = rows * kind.cell;
    const std::vector<std::string> ids = glyph_ids(kind);

    std::string sprites, markers;
    for (const char* set : kind.count <= 10 ? std::vector<const char*>{"d"} : std::vector<const char*>{"a", "b"}) {
        sprites += fmt::format(R"~(<sprite id="show_{0}" value="$second % 10" glyphs="{0}" at="slot_{0}"/>)~", set);
        markers += fmt::format(R"~(<circle id="slot_{}" cx="{}" cy="{}" r="1" fill="none"/>)~",
                               set, set[0] == 'b' ? width * 3 / 4 : width / (kind.count <= 10 ? 2 : 4), height / 2);
    }
    std::string text = fmt::format(
        R"~(<svg xmlns="http://www.w3.org/2000/svg" width="{0}" height="{1}" viewBox="0 0 {0} {1}">)~"
        "\n<metadata><horavelle>{2}</horavelle></metadata>\n"
        R"~(<rect width="{0}" height="{1}" fill="#203040"/>)~"
        "\n{3}\n",
        width, height, sprites, markers);
    for (int i = 0; i < kind.count; ++i) {
        const int x = i % kind.columns * kind.cell, y = i / kind.columns * kind.cell;
        if (placement == Placement::OwnTransform) {
            text += fmt::format(
                R"~(<g id="{}"><image width="{}" height="{}" transform="translate({} {})" href="data:image/png;base64,{}"/></g>)~",
                ids[i], kind.cell, kind.cell, x, y, encoded[i]);
        } else {
            text += fmt::format(
                R"~(<g id="{}" transform="translate({} {})"><image width="{}" height="{}" href="data:image/png;base64,{}"/></g>)~",
                ids[i], x, y, kind.cell, kind.cell, encoded[i]);
        }
        text += "\n";
    }
    text += "</svg>\n";
    return text;
}

void BM_GlyphSet(benchmark::State& state, const FaceKind* kind, Placement placement) {
    const std::string text = face_text(*kind, placement);
    auto tree = raster::parse_svg_tree(text);
    if (!tree) {
        state.SkipWithError(tree.error().c_str());
        return;
    }
    const auto height = static_cast<std::uint32_t>(state.range(0));
    const float scale = glyph_scale(*tree, height * 16 / 9, height);
    state.counters["text_mib"] = double(text.size()) / (1024.0 * 1024.0);
    state.counters["scale"] = scale;
    measure_set(state, *tree, glyph_ids(*kind), scale, OnError::Skip);
}

NamedFaces faces() {
    NamedFaces named;
    for (const auto& kind : KINDS) {
        for (const auto placement : {Placement::OwnTransform, Placement::GroupTransform}) {
            named.emplace_back(fmt::format("{}-{}", kind.name, placement_name(placement)), face_text(kind, placement));
        }
    }
    return named;
}

}  // namespace

int main(int argc, char** argv) {
    for (const auto& kind : KINDS) {
        for (const auto placement : {Placement::OwnTransform, Placement::GroupTransform}) {
            benchmark::RegisterBenchmark(fmt::format("set/{}/{}", kind.name, placement_name(placement)).c_str(),
                                         BM_GlyphSet, &kind, placement)
                ->Arg(1080)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return run_or_write_faces(argc, argv, faces);
}
