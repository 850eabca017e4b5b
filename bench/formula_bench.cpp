// Compiling face formulas once, and evaluating them as every frame does.

#include <benchmark/benchmark.h>

#include "horavelle_core/metadata/formula.hpp"

namespace {

using horavelle_core::TimeOfDay;
using namespace horavelle_core::metadata::formula;
using horavelle_core::settings::OptionValue;
using horavelle_core::settings::Rgb;
using horavelle_core::settings::SettingsMap;

// Options that the formulas below can name: $color and $seconds come from this map, while $hour12,
// $second and $millisecond are not in it and depend on the time.
SettingsMap face_options() {
    SettingsMap options;
    options.insert("backgroundcolor", OptionValue::color(Rgb{16, 16, 16}));
    options.insert("color", OptionValue::color(Rgb{255, 64, 0}));
    options.insert("glass", OptionValue::boolean(true));
    options.insert("seconds", OptionValue::boolean(true));
    options.insert("size", OptionValue::number(90));
    return options;
}

ValueExpression compiled(const char* text) {
    // The option map is a temporary that ends with this statement, so the expression must not
    // refer into it; evaluating later passes only a time.
    auto expression = compile_formula(text, face_options());
    // A formula that does not compile ends the whole program.
    if (!expression) std::abort();
    return *expression;
}

// Spreads consecutive steps over the clock with each field in range: step 61 gives 13 h, 1 min, 7
// s (427 % 60) and 61 ms.
TimeOfDay time_at(std::uint32_t step) { return TimeOfDay{step % 24, step % 60, (step * 7) % 60, step % 1000}; }

void BM_CompileBitFormula(benchmark::State& state) {
    // Built before the loop, so that only compiling is timed.
    const SettingsMap options = face_options();
    for (auto _ : state) benchmark::DoNotOptimize(compile_formula("$hour12 / 4 % 2", options));
}
BENCHMARK(BM_CompileBitFormula);

void BM_CompileColorFormula(benchmark::State& state) {
    const SettingsMap options = face_options();
    for (auto _ : state) benchmark::DoNotOptimize(compile_formula("mix($color, #ffffff, 0.5)", options));
}
BENCHMARK(BM_CompileColorFormula);

void BM_EvaluateBitFormula(benchmark::State& state) {
    const ValueExpression expression = compiled("$hour12 / 4 % 2");
    std::uint32_t step = 0;
    // The time changes with each iteration, starting at step 1.
    for (auto _ : state) benchmark::DoNotOptimize(evaluate_number(expression, time_at(++step)));
}
BENCHMARK(BM_EvaluateBitFormula);

void BM_EvaluateShowRule(benchmark::State& state) {
    const ValueExpression expression = compiled("not $seconds");
    // The rule reads the boolean option $seconds, not the clock's $second, so a fixed time is
    // enough.
    for (auto _ : state) benchmark::DoNotOptimize(expression.evaluate(TimeOfDay{}));
}
BENCHMARK(BM_EvaluateShowRule);

void BM_EvaluateHandAngle(benchmark::State& state) {
    // Degrees: at step 61, 7 * 6 + 61 * 0.006 = 42.366.
    const ValueExpression expression = compiled("$second * 6 + $millisecond * 0.006");
    std::uint32_t step = 0;
    for (auto _ : state) benchmark::DoNotOptimize(evaluate_number(expression, time_at(++step)));
}
BENCHMARK(BM_EvaluateHandAngle);

void BM_EvaluateColorFormula(benchmark::State& state) {
    const ValueExpression expression = compiled("mix($color, #ffffff, 0.5)");
    // The result is a color, so this calls evaluate and not evaluate_number.
    for (auto _ : state) benchmark::DoNotOptimize(expression.evaluate(TimeOfDay{}));
}
BENCHMARK(BM_EvaluateColorFormula);

}  // namespace
