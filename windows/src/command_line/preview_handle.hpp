#pragma once
// The parent window handle that follows "/p": a decimal X11 window id.

#include <cstdint>
#include <optional>
#include <string_view>

namespace horavelle_windows::command_line {

// White space (in the Unicode sense) removed at both ends, then an unsigned
// decimal number: an optional single '+', then at least one digit 0-9, the
// value fitting in 64 bits; leading zeros are allowed. Anything else (a sign
// '-', a lone '+', an empty text, any other character, an overflow) is none.
std::optional<std::uint64_t> parse_preview_handle(std::string_view text);

// One side of the parent's client area as the preview uses it: at least 1,
// and an extent that is not positive as a signed 32-bit number counts as 1.
std::uint32_t preview_extent(std::uint32_t extent);

}  // namespace horavelle_windows::command_line
