#pragma once
// Checked conversions from floating point to integers.
//
// A plain cast of a not-a-number or of a value outside the integer's range is
// undefined behaviour; these saturate instead: not-a-number gives 0, values
// below the range give its lowest value, values above it its highest.

#include <cmath>
#include <concepts>
#include <limits>

namespace horavelle_core::numeric {

// Truncates toward zero, then saturates (2.9 -> 2, -3.0 -> 0 for an unsigned type).
template <std::integral To, std::floating_point From>
constexpr To saturating_cast(From value) {
    using limits = std::numeric_limits<To>;
    if (value != value) return To{0};  // not a number
    // The lowest value of a two's-complement or unsigned type is 0 or -2^digits,
    // and 2^digits (one past the highest) is a power of two: both are exact in
    // any floating-point type.
    const From lowest = static_cast<From>(limits::lowest());
    const From past_highest = static_cast<From>(static_cast<To>(limits::max() / 2 + 1)) * From{2};
    if (value < lowest) return limits::lowest();
    if (value >= past_highest) return limits::max();
    return static_cast<To>(value);
}

// Rounds to the nearest integer with halves away from zero (12.5 -> 13,
// -12.5 -> -13), then saturates as saturating_cast does.
template <std::integral To, std::floating_point From>
To saturating_round(From value) {
    return saturating_cast<To>(std::round(value));
}

}  // namespace horavelle_core::numeric
