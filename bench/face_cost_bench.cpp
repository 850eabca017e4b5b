// What reading a face and evaluating its formulas cost as the face grows: three
// small faces that each stress one thing, at a size and at ten times that size.
// Time and memory must grow no faster than the face.
//
//   read/<face>/x<scale>      parse_metadata of the whole face
//   evaluate/<face>/x<scale>  every formula of the parsed face once, as a frame does
//
// The faces:
//   long_option_name  one option with a name of 30,000 letters and 300 texts
//                     whose formulas read no option (x10: 300,000 and 3,000)
//   contains_any      one show rule, contains_any of two tuples of 2,000 values
//                     that share none (x10: 20,000)
//   option_reads      2,000 options and one text whose formula reads o999, one
//                     of the last in the options' order, 4,000 times (x10:
//                     20,000 options, o9999 read 40,000 times)
//   digital_clock     a digital clock whose format is 24 followed by 1,000 times
//                     "+0", with 100 hour1 parts (x10: 10,000 and 1,000)
//   text_joins        one text whose formula is len of 10,000 texts joined
//                     with + (x10: 100,000)
//
// `read` also reports the process's resident set before the face is read
// (rss_mib) and its peak while it is read (peak_rss_mib), in MiB; the peak is a
// process's highest, so it means most when the benchmark runs alone in its
// process. bench/face_cost/face_cost_bench.py runs each benchmark so and
// compares builds.

#include "support/peak_memory.hpp"

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "horavelle_core/metadata/parser.hpp"

namespace {

using horavelle_core::TimeOfDay;
using horavelle_core::metadata::parser::FaceMetadata;
using horavelle_core::metadata::parser::parse_metadata;

std::string face(std::string_view block) {
    return fmt::format(
        R"~(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="400"><metadata><horavelle>{}</horavelle>)~"
        R"~(</metadata><g id="t"><text>0</text></g></svg>)~",
        block);
}

std::string long_option_name(std::size_t scale) {
    std::string block = fmt::format(R"~(<option name="{}" value="1"/>)~", std::string(30'000 * scale, 'a'));
    for (std::size_t i = 0; i < 300 * scale; ++i) block += R"~(<text id="t" value="1"/>)~";
    return face(block);
}

std::string contains_any(std::size_t scale) {
    const std::size_t n = 2'000 * scale;
    std::string ones = "1";
    std::string twos = "2";
    for (std::size_t i = 1; i < n; ++i) {
        ones += ",1";
        twos += ",2";
    }
    return face(fmt::format(R"~(<show id="t" value="contains_any(({}),({}))"/>)~", ones, twos));
}

std::string option_reads(std::size_t scale) {
    const std::size_t options = 2'000 * scale;
    std::string block;
    for (std::size_t i = 0; i < options; ++i) block += fmt::format(R"~(<option name="o{}" value="1"/>)~", i);
    const std::string read = fmt::format("$o{}", options / 2 - 1);
    std::string formula = read;
    for (std::size_t i = 1; i < 4'000 * scale; ++i) formula += "+" + read;
    block += fmt::format(R"~(<text id="t" value="{}"/>)~", formula);
    return face(block);
}

std::string digital_clock(std::size_t scale) {
    std::string format = "24";
    for (std::size_t i = 0; i < 1'000 * scale; ++i) format += "+0";
    std::string parts;
    for (std::size_t i = 0; i < 100 * scale; ++i) parts += R"~(<hour1 id="t"/>)~";
    return face(fmt::format(R"~(<digital-clock format="{}">{}</digital-clock>)~", format, parts));
}

std::string text_joins(std::size_t scale) {
    std::string joined = R"~("ab")~";
    for (std::size_t i = 1; i < 10'000 * scale; ++i) joined += R"~(+"ab")~";
    return face(fmt::format(R"~(<text id="t" value='len({})'/>)~", joined));
}

FaceMetadata parsed(const std::string& svg) {
    auto metadata = parse_metadata(svg, {}, nullptr);
    if (!metadata) std::abort();
    return std::move(*metadata);
}

// Reads the face, with the process's peak resident set while it does: the
// peak is started anew at the resident set of the moment (clear_refs 5).
void read_face(benchmark::State& state, const std::string& svg) {
    std::ofstream("/proc/self/clear_refs") << "5";
    const double resident = bench_support::status_mib("VmRSS");
    for (auto _ : state) {
        auto metadata = parse_metadata(svg, {}, nullptr);
        benchmark::DoNotOptimize(metadata);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * svg.size()));
    state.counters["rss_mib"] = resident;
    state.counters["peak_rss_mib"] = bench_support::status_mib("VmHWM");
}

const horavelle_core::metadata::formula::ValueExpression& expression_of(
    const horavelle_core::metadata::parser::ClockElement& element) {
    if (const auto* rotate = std::get_if<horavelle_core::metadata::parser::Rotate>(&element.transform)) {
        return rotate->angle_expr;
    }
    if (const auto* text = std::get_if<horavelle_core::metadata::parser::Text>(&element.transform)) {
        return text->value_expr;
    }
    return std::get<horavelle_core::metadata::parser::Sprite>(element.transform).value_expr;
}

void evaluate_face(benchmark::State& state, const std::string& svg) {
    const FaceMetadata metadata = parsed(svg);
    const TimeOfDay time{10, 9, 8, 7};
    for (auto _ : state) {
        for (const auto& element : metadata.elements) {
            benchmark::DoNotOptimize(horavelle_core::metadata::formula::evaluate_number(expression_of(element), time));
        }
        for (const auto& rule : metadata.rules) benchmark::DoNotOptimize(rule.value.evaluate(time));
    }
}

const int registered = [] {
    const struct {
        const char* name;
        std::string (*make)(std::size_t);
    } faces[] = {
        {"long_option_name", long_option_name},
        {"contains_any", contains_any},
        {"option_reads", option_reads},
        {"digital_clock", digital_clock},
        {"text_joins", text_joins},
    };
    for (const auto& f : faces) {
        for (const std::size_t scale : {1, 10}) {
            // Made when the benchmark first runs, so that a filtered run builds only its own face.
            auto svg = std::make_shared<std::string>();
            const auto made = [svg, make = f.make, scale]() -> const std::string& {
                if (svg->empty()) *svg = make(scale);
                return *svg;
            };
            benchmark::RegisterBenchmark(fmt::format("read/{}/x{}", f.name, scale).c_str(),
                                         [made](benchmark::State& state) { read_face(state, made()); })
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(fmt::format("evaluate/{}/x{}", f.name, scale).c_str(),
                                         [made](benchmark::State& state) { evaluate_face(state, made()); })
                ->Unit(benchmark::kMillisecond);
        }
    }
    return 0;
}();

}  // namespace
