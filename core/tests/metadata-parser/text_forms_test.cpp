// The text forms and plain value readers behind the parser's debug output and
// attribute values.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "metadata/parser/text_forms.hpp"
#include "metadata/parser/text_reading.hpp"

namespace {

using namespace horavelle_core::metadata::parser::detail;
using Ms = std::chrono::duration<std::uint64_t, std::milli>;

// The digits are the fewest that read back as the same float. A whole number gets ".0", and zero
// keeps its sign. The exponent form starts at 1e16 and again below 0.0001: 9.999999e15 is still
// written out in full, 1e-5 is not.
TEST(MetadataFloatDebug, ShortestFormWithFractionOrExponent) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {200.0f, "200.0"},
        {12.5f, "12.5"},
        {0.1f, "0.1"},
        {-3.0f, "-3.0"},
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {1e16f, "1e16"},
        {1.5e17f, "1.5e17"},
        {1e-5f, "1e-5"},
        {0.0001f, "0.0001"},
        {9.999999e15f, "9999999000000000.0"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {16777216.0f, "16777216.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(float_debug(c.value), c.text) << c.text;
}

// Unlike float_debug, this form adds no ".0" to whole numbers and uses no exponent, so 1e20 comes
// out as a one with twenty zeros.
TEST(MetadataPlainDecimal, NoExponentNoNeedlessFraction) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {10, "10"},
        {100, "100"},
        {5.5, "5.5"},
        {150, "150"},
        {1e20, "100000000000000000000"},
        {0.001, "0.001"},
        {-2.25, "-2.25"},
        {std::nan(""), "NaN"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(plain_decimal(c.value), c.text) << c.text;
}

// Seconds are the largest unit, so 61005 ms is 61.005s and not a minute and a bit. The last case
// is the largest 64-bit count: it must be split into 18446744073709551 s and 615 ms, since the
// same time in nanoseconds would overflow 64 bits.
TEST(MetadataDurationDebug, LargestUnitAtLeastOne) {
    EXPECT_EQ(duration_debug(Ms(0)), "0ns");
    EXPECT_EQ(duration_debug(Ms(1)), "1ms");
    EXPECT_EQ(duration_debug(Ms(300)), "300ms");
    EXPECT_EQ(duration_debug(Ms(1000)), "1s");
    EXPECT_EQ(duration_debug(Ms(1500)), "1.5s");
    EXPECT_EQ(duration_debug(Ms(61'005)), "61.005s");
    EXPECT_EQ(duration_debug(Ms(18446744073709551615u)), "18446744073709551.615s");
}

TEST(MetadataQuotedLiteral, EscapesQuotesBackslashesAndControls) {
    EXPECT_EQ(quoted_literal(""), "\"\"");
    EXPECT_EQ(quoted_literal("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(quoted_literal("\t\n\r"), "\"\\t\\n\\r\"");
    EXPECT_EQ(quoted_literal(std::string_view("\x1b\x7f", 2)), "\"\\u{1b}\\u{7f}\"");
    EXPECT_EQ(quoted_literal("\xc2\x85 é"), "\"\\u{85} é\"");
}

// The whole text must be a number, so trailing characters, a lone sign or an exponent without
// digits give nothing. A number too large for a float is still accepted and becomes infinity, as
// 1e39 does, and one too small, as 1e-50, becomes zero.
TEST(MetadataReadFloat, Syntax) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* text;
        std::optional<float> value;
    } cases[] = {
        {"12.5", 12.5f},
        {"7", 7.0f},
        {"1.", 1.0f},
        {".5", 0.5f},
        {"+2", 2.0f},
        {"-1e3", -1000.0f},
        {"2.5E-3", 0.0025f},
        {"inf", inf},
        {"-Infinity", -inf},
        {"1e39", inf},
        {"-1e39", -inf},
        {"1e-50", 0.0f},
        {"", std::nullopt},
        {".", std::nullopt},
        {"+", std::nullopt},
        {"1 2", std::nullopt},
        {"0x10", std::nullopt},
        {"1,000", std::nullopt},
        {"1e", std::nullopt},
        {"e5", std::nullopt},
        {"nan(1)", std::nullopt},
        {"--1", std::nullopt},
        {"infinite", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(read_float(c.text), c.value) << "'" << c.text << "'";
    // NaN is checked apart from the table because it never compares equal, not even to itself.
    const auto nan = read_float("NaN");
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(*nan));
}

// The largest 64-bit value is read, and the number one above it gives nothing instead of wrapping
// round to 0. A single plus sign is allowed, but no minus, fraction or exponent.
TEST(MetadataReadUnsigned, OptionalPlusAndDigitsOnly) {
    const struct {
        const char* text;
        std::optional<std::uint64_t> value;
    } cases[] = {
        {"300", 300},
        {"+300", 300},
        {"0", 0},
        {"18446744073709551615", 18446744073709551615u},
        {"18446744073709551616", std::nullopt},
        {"-1", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"++1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(read_unsigned(c.text), c.value) << "'" << c.text << "'";
}

// Runs of white space count as one separator, and those at the ends make no empty words. In the
// Unicode case the literals are cut after each escape because b, c and d are hexadecimal digits,
// which the compiler would otherwise read as part of the escape.
TEST(MetadataSplitWords, UnicodeWhiteSpaceSeparates) {
    EXPECT_EQ(split_words("  hand  "), std::vector<std::string>{"hand"});
    EXPECT_EQ(split_words("a\tb\nc"), (std::vector<std::string>{"a", "b", "c"}));
    // No-break space, ideographic space and line separator are white space; é is not.
    EXPECT_EQ(split_words("a\xc2\xa0"
                          "b\xe3\x80\x80"
                          "c\xe2\x80\xa8"
                          "d"),
              (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(split_words("caf\xc3\xa9"), std::vector<std::string>{"caf\xc3\xa9"});
    EXPECT_TRUE(split_words(" \t ").empty());
    // A broken sequence is kept as part of a word, never read past the end.
    EXPECT_EQ(split_words("a\xe2"), std::vector<std::string>{"a\xe2"});
}

}  // namespace
