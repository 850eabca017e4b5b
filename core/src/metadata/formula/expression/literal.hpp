#pragma once
// Reading the number literals of the language from a run of characters.

#include <cstdint>
#include <optional>
#include <string_view>

namespace horavelle_core::metadata::formula::expression::detail {

// "0x1F", "0b11", "0o7" or decimal digits, within the signed 64-bit range.
std::optional<std::int64_t> read_whole_number(std::string_view text);

// Decimal notation with optional fraction and exponent (1.5, .5, 2., 1e3,
// 2.5E-3, 1e+3), or inf, infinity, nan in any case. Magnitudes too large for a
// float read as an infinity, too small ones as zero.
std::optional<double> read_float(std::string_view text);

}  // namespace horavelle_core::metadata::formula::expression::detail
