#pragma once
// Readers for the plain attribute values of the metadata block: id lists,
// whole milliseconds and floats.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace horavelle_core::metadata::parser::detail {

// The words of a text split at Unicode white space, empty words dropped.
std::vector<std::string> split_words(std::string_view text);

// An optional single '+' and one or more decimal digits, nothing else, within
// the unsigned 64-bit range. The caller trims.
std::optional<std::uint64_t> read_unsigned(std::string_view text);

// An optional sign, then decimal digits with an optional '.' and fraction (at
// least one digit in all) and an optional exponent, or one of inf, infinity
// and nan in any letter case. A value too large for a float reads as infinity.
// The caller trims.
std::optional<float> read_float(std::string_view text);

}  // namespace horavelle_core::metadata::parser::detail
