// Reading the metadata of a face whose groups are nested in one another,
// against a face of the same size whose groups all sit side by side: nesting
// up to the deepest a face may be must cost no more than the flat face, and a
// face nested deeper is refused after its first levels, whatever its length
// and whatever is nested (groups, or metadata blocks in one another). A face
// with one very long attribute value shows what reading the text in pieces
// costs a token that many pieces cut.
#include "horavelle_core/metadata/parser.hpp"
#include "horavelle_platform/xml.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using horavelle_core::metadata::parser::parse_metadata;

constexpr std::string_view face_head =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><metadata>)"
    R"(<horavelle size="80"><option name="x" value="1"/><show id="g" value="$x == 1"/></horavelle>)"
    R"(</metadata><rect width="100" height="100" fill="#123456"/>)";

// `groups` empty groups of seven bytes each, in chains of `chain` groups nested
// in one another (1: side by side).
std::string face(std::size_t groups, std::size_t chain) {
    std::string svg(face_head);
    svg.reserve(face_head.size() + groups * 7 + 6);
    for (std::size_t done = 0; done < groups; done += chain) {
        const std::size_t n = std::min(chain, groups - done);
        for (std::size_t i = 0; i < n; ++i) svg += "<g>";
        for (std::size_t i = 0; i < n; ++i) svg += "</g>";
    }
    svg += "</svg>";
    return svg;
}

// `blocks` metadata blocks of 23 bytes each, nested in one another.
std::string nested_blocks(std::size_t blocks) {
    std::string svg(face_head);
    svg.reserve(face_head.size() + blocks * 23 + 6);
    for (std::size_t i = 0; i < blocks; ++i) svg += "<horavelle>";
    for (std::size_t i = 0; i < blocks; ++i) svg += "</horavelle>";
    svg += "</svg>";
    return svg;
}

// One group whose `class` attribute holds `bytes` bytes.
std::string long_value(std::size_t bytes) {
    std::string svg(face_head);
    svg += "<g class=\"";
    svg.append(bytes, 'x');
    svg += "\"/></svg>";
    return svg;
}

void parse_text(benchmark::State& state, const std::string& svg) {
    for (auto _ : state) {
        auto metadata = parse_metadata(svg, {}, nullptr);
        benchmark::DoNotOptimize(metadata);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * svg.size()));
}

void parse_face(benchmark::State& state, std::size_t chain) {
    parse_text(state, face(static_cast<std::size_t>(state.range(0)), chain));
}

// Side by side.
void BM_MetadataFlatFace(benchmark::State& state) { parse_face(state, 1); }
// In chains as deep as a face may be nested (the chains start one level below the root).
void BM_MetadataNestedToTheLimit(benchmark::State& state) {
    parse_face(state, horavelle_platform::xml::max_element_depth);
}
// All in one chain: refused.
void BM_MetadataNestedInOneChain(benchmark::State& state) { parse_face(state, SIZE_MAX); }
// Metadata blocks in one chain: refused as well.
void BM_MetadataBlocksNestedInOneChain(benchmark::State& state) {
    parse_text(state, nested_blocks(static_cast<std::size_t>(state.range(0))));
}
// One attribute value of that many bytes.
void BM_MetadataOneLongValue(benchmark::State& state) {
    parse_text(state, long_value(static_cast<std::size_t>(state.range(0))));
}

BENCHMARK(BM_MetadataFlatFace)->Arg(100'000)->Arg(200'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetadataNestedToTheLimit)->Arg(100'000)->Arg(200'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetadataNestedInOneChain)->Arg(100'000)->Arg(200'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetadataBlocksNestedInOneChain)
    ->Arg(100'000)
    ->Arg(200'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetadataOneLongValue)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
