// Formulas from untrusted face files: deep nesting, huge texts, extreme
// numbers and broken text end in a message, never in a crash.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>

#include "horavelle_core/metadata/formula.hpp"

namespace {

using horavelle_core::TimeOfDay;
using namespace horavelle_core::metadata::formula;
using horavelle_core::settings::SettingsMap;

// Compiles and evaluates texts that strain depth, length, number range and encoding, then random
// pieces and use from several threads. Fixed inputs mostly go through result_of(), which gives the
// compile error or the value's debug form. Messages repeat the formula, which can be a megabyte
// long, so many checks compare just the end. No options are passed, so formulas have the time
// variables alone. The 256 in this text must agree with expression::max_nesting_depth.
const std::string too_deep = "Error: the formula nests brackets, operators or calls more than 256 levels deep";

std::string repeat(std::string_view part, std::size_t count) {
    std::string out;
    // The final size is known, so the text is allocated once and not regrown over hundreds of
    // thousands of parts.
    out.reserve(part.size() * count);
    for (std::size_t i = 0; i < count; ++i) out += part;
    return out;
}

std::string result_of(std::string_view text) {
    const auto expression = compile_formula(text, SettingsMap{});
    if (!expression) return expression.error();
    // Read without a check: compiling has already tried the formula at midnight, the same time as
    // here, so a formula that gets this far has a value.
    return debug_string(*evaluate_formula(*expression, TimeOfDay{}));
}

bool ends_with(const std::string& text, const std::string& end) { return text.ends_with(end); }

TEST(HostileFormula, NestingDeeperThanTheLimitIsRefused) {
    constexpr std::size_t deep = 100'000;
    // Reaches the depth in different ways: brackets, prefix operators, calls without brackets,
    // assignments and tuples. The unclosed rows expect the depth message too, not the one about
    // unmatched brackets.
    const std::string nested[] = {
        repeat("(", deep) + "1" + repeat(")", deep),
        repeat("(", deep),
        repeat("-", deep) + "1",
        repeat("not ", deep) + "true",
        repeat("math::abs ", deep) + "1",
        repeat("$x = ", deep) + "1",
        repeat("(1, ", deep) + "1" + repeat(")", deep),
        repeat("mix(", deep),
    };
    for (const std::string& text : nested) {
        const std::string error = result_of(text);
        EXPECT_TRUE(ends_with(error, " does not parse: " + too_deep)) << error.substr(error.size() - 200);
    }
}

TEST(HostileFormula, NestingUpToTheLimitWorks) {
    constexpr std::size_t limit = expression::max_nesting_depth;
    // Exactly at the limit still works. In the next check the 256 minus signs cancel out in pairs
    // and leave 1.
    EXPECT_EQ(result_of(repeat("(", limit) + "1" + repeat(")", limit)), "Number(1.0)");
    EXPECT_EQ(result_of(repeat("-", limit) + "1"), "Number(1.0)");
    EXPECT_TRUE(ends_with(result_of(repeat("(", limit + 1) + "1" + repeat(")", limit + 1)), too_deep));
    // Nested tuples are shown in messages without trouble.
    const std::string tuples = repeat("(1, ", limit - 1) + "1" + repeat(")", limit - 1) + " && true";
    // `&&` refuses the tuple, so the message has to write it out with all its levels.
    EXPECT_TRUE(result_of(tuples).find("Tuple([Int(1), Tuple([Int(1), ") != std::string::npos);
}

// Length must not count as depth: a sum of 250,001 ones passes although nesting stops at 256.
TEST(HostileFormula, LongFormulasAreFine) {
    // About 1 MB each: a long sum, a long tuple, a long text.
    EXPECT_EQ(result_of("1" + repeat(" + 1", 250'000)), "Number(250001.0)");
    EXPECT_EQ(result_of("1" + repeat(", 1", 350'000)), "formula '" + ("1" + repeat(", 1", 350'000)) + "' fails: gives no value");
    const std::string text = "\"" + repeat("a", 1'000'000) + "\"";
    EXPECT_TRUE(ends_with(result_of(text), ", not a value"));
    EXPECT_EQ(result_of("len(" + text + ")"), "Number(1000000.0)");
    // A long chain of joined texts, each join growing the text before it.
    EXPECT_EQ(result_of("len(\"ab\"" + repeat(" + \"ab\"", 250'000) + ")"), "Number(500002.0)");
    // The joined text has 2 + 200,000 characters, so from 199,996 on the last six remain.
    EXPECT_EQ(result_of("str::substring(\"ab\"" + repeat(" + \"cd\"", 100'000) + ", 199996) == \"cdcdcd\""),
              "Boolean(true)");
}

TEST(HostileFormula, ExtremeNumbersGiveMessagesOrValues) {
    // Shift counts wrap at 64: 64 and -64 act as 0 and leave 1 each, 200 acts as 8 and shifts the
    // 1 out, so the sum is 2.
    const struct {
        const char* formula;
        const char* expected_end;
    } cases[] = {
        {"(-9223372036854775807 - 1) / -1", "fails: Error dividing -9223372036854775808 / -1"},
        {"(-9223372036854775807 - 1) % -1", "fails: Error modulating -9223372036854775808 % -1"},
        {"math::abs(-9223372036854775807 - 1)", "Number(-9.223372036854776e18)"},
        {"shl(1, 64) + shr(1, 200) + shl(1, -64)", "Number(2.0)"},
        {"9223372036854775807 * 9223372036854775807", "fails: Error multiplying 9223372036854775807 * 9223372036854775807"},
        {"1e309 - 1e309", "Number(NaN)"},
        {"1e99999999999999999999999", "Number(inf)"},
        {"0x8000000000000000", "unknown name 0x8000000000000000: variables are written with $, such as $hour"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(ends_with(result_of(c.formula), c.expected_end)) << c.formula << " -> " << result_of(c.formula);
    }
    // 400 digits exceed the range of a double; 300 digits fit and round to 1e300.
    EXPECT_EQ(result_of(repeat("9", 400)), "Number(inf)");
    EXPECT_EQ(result_of(repeat("9", 300)), "Number(1e300)");
}

TEST(HostileFormula, InvalidUtf8IsRefused) {
    const std::string invalid = "formula '{}' does not parse: Error: the formula is not valid UTF-8 text";
    // In turn: a byte UTF-8 never uses, a lead byte without its follower, a cut-off sequence, a
    // surrogate, and an overlong form.
    for (const std::string& text : {std::string("1 + \xff"), std::string("\"\xc3\""), std::string("\xe2\x82"),
                                   std::string("\xed\xa0\x80"), std::string("\xc0\xaf")}) {
        const auto error = compile_formula(text, SettingsMap{});
        ASSERT_FALSE(error);
        EXPECT_EQ(error.error(), fmt::format(fmt::runtime(invalid), text));
    }
}

TEST(HostileFormula, RandomTextNeverCrashes) {
    // \xc3 and \xa9 form a valid letter together but are invalid alone, so both kinds of text
    // occur.
    const std::string_view pieces[] = {"(", ")", "$hour", "1", "0.5", "\"", "\\", ",", ";", "-", "!", "&", "|",
                                       "=", "+", "*", "/", "%", "^", "<", ">", " ", "#ff0000", "mix", "if",
                                       "str::substring", "and", "not", "1e", "\xc3", "\xa9", "//", "/*", "*/"};
    // The fixed seed repeats the same texts on each run, so a crash can be reproduced.
    std::mt19937 random(12345);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(1, 24);
    for (int round = 0; round < 20'000; ++round) {
        std::string text;
        for (int i = length(random); i > 0; --i) text += pieces[piece(random)];
        const auto expression = compile_formula(text, SettingsMap{});
        if (expression) {
            (void)evaluate_formula(*expression, TimeOfDay{13, 14, 15, 16});
            (void)evaluate_number(*expression, TimeOfDay{23, 59, 59, 999});
        }
    }
}

TEST(HostileFormula, OneFormulaEvaluatesOnManyThreadsAtOnce) {
    const auto expression = compile_formula("mix(#000000, #ffffff, $second / 60.0) == #000000 or $hour12 / 4 % 2 == 1",
                                            SettingsMap{});
    // Must come before the threads start: leaving the test with unjoined threads would end the
    // program.
    ASSERT_TRUE(expression);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&expression] {
            for (std::uint32_t i = 0; i < 2000; ++i) {
                const auto value = evaluate_formula(*expression, TimeOfDay{i % 24, 0, i % 60, 0});
                // Returns from the lambda alone, so a failure stops this thread's loop and the
                // others go on.
                ASSERT_TRUE(value);
            }
        });
    }
    // The threads hold a reference to the expression, so they must finish before it goes out of
    // scope.
    for (auto& thread : threads) thread.join();
}

}  // namespace
