#pragma once
// Text forms used in the parser's debug output and warnings: quoted string
// literals, the debug and plain forms of floats, and fade durations.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace horavelle_core::metadata::parser::detail {

// The text in double quotes, with '"' and '\' preceded by a backslash and
// control characters escaped ("\n", "\t", "\r", "\0", "\u{1b}").
std::string quoted_literal(std::string_view text);

// The shortest decimal form that reads back to the same float, with at least
// one fractional digit ("200.0", "12.5"); exponent form ("1e16", "1e-5") for
// magnitudes below 0.0001 or from 10^16 up; "NaN", "inf", "-inf".
std::string float_debug(float value);

// The shortest plain decimal (never an exponent) that reads back to the same
// double: "10", "100", "5.5", "1e20" as "100000000000000000000"; "NaN", "inf".
std::string plain_decimal(double value);

// A duration of whole milliseconds in its largest unit of s, ms, µs and ns in
// which it is at least 1: "300ms", "1.5s", zero as "0ns".
std::string duration_debug(std::chrono::duration<std::uint64_t, std::milli> value);

}  // namespace horavelle_core::metadata::parser::detail
