// Saturating conversions from floating point to integers.

#include "horavelle_core/numeric.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace numeric = horavelle_core::numeric;

// Each value goes through both target types, so one row shows two edges at once: -2.9 becomes 0
// for the unsigned type and -2 for the signed one. NaN has no nearest integer and must give 0. The
// values at 2^31 and 2^32 are exact floats just past a range's end, where a clamp is easily off by
// one.
TEST(SaturatingCast, TruncatesTowardZeroAndClampsToTheRange) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        std::uint32_t as_u32;
        std::int32_t as_i32;
    } cases[] = {
        {2.9f, 2, 2},
        {-2.9f, 0, -2},
        {-0.5f, 0, 0},
        {nan, 0, 0},
        {inf, 4'294'967'295u, 2'147'483'647},
        {-inf, 0, -2'147'483'647 - 1},
        {4'294'967'040.0f, 4'294'967'040u, 2'147'483'647},  // the largest float below 2^32
        {4'294'967'296.0f, 4'294'967'295u, 2'147'483'647},  // 2^32
        {2'147'483'520.0f, 2'147'483'520u, 2'147'483'520},  // the largest float below 2^31
        {2'147'483'648.0f, 2'147'483'648u, 2'147'483'647},  // 2^31
        {-2'147'483'648.0f, 0, -2'147'483'647 - 1},
        {-3.0e9f, 0, -2'147'483'647 - 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(numeric::saturating_cast<std::uint32_t>(c.value), c.as_u32) << c.value;
        EXPECT_EQ(numeric::saturating_cast<std::int32_t>(c.value), c.as_i32) << c.value;
    }
    // These run at compile time, so saturating_cast must stay constexpr. The uint64 input is 2^64
    // as a double, one above the largest value.
    static_assert(numeric::saturating_cast<std::uint8_t>(300.0) == 255);
    static_assert(numeric::saturating_cast<std::int64_t>(1e300) == std::numeric_limits<std::int64_t>::max());
    static_assert(numeric::saturating_cast<std::uint64_t>(1.8446744073709552e19) ==
                  std::numeric_limits<std::uint64_t>::max());
}

// Halves go away from zero, not to the even neighbour: 12.5 gives 13, not 12.
TEST(SaturatingRound, RoundsHalvesAwayFromZero) {
    const struct {
        float value;
        std::int32_t expected;
    } cases[] = {{12.5f, 13},
                 {-12.5f, -13},
                 {12.49f, 12},
                 {-0.4f, 0},
                 {0.5f, 1},
                 {std::numeric_limits<float>::quiet_NaN(), 0},
                 {3.0e9f, 2'147'483'647}};
    for (const auto& c : cases) EXPECT_EQ(numeric::saturating_round<std::int32_t>(c.value), c.expected) << c.value;
    // -0.6 rounds to -1, which is below the unsigned range and so clamps to 0.
    EXPECT_EQ(numeric::saturating_round<std::uint32_t>(-0.6f), 0u);
}
