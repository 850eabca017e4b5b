#pragma once
// The written forms of floats in values and messages: the shortest digits that
// read back as the same float, in plain decimal or, for the debug form of very
// large and very small magnitudes, with an exponent.

#include <string>

namespace horavelle_core::metadata::formula::expression::detail {

// 8, 1.5, -0, 100000000000000000000, 0.00001, inf, -inf, NaN
std::string float_display_text(double value);

// 8.0, 1.5, -0.0, 1e20, 1e-5, 1.5e-7, inf, -inf, NaN
std::string float_debug_text(double value);

}  // namespace horavelle_core::metadata::formula::expression::detail
