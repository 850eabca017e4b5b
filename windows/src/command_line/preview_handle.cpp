/*
 * Reads a preview window's handle from text, and makes a window side usable as a size.
 */
#include "command_line/preview_handle.hpp"

#include "horavelle_core/settings.hpp"

#include <limits>

namespace horavelle_windows::command_line {

std::optional<std::uint64_t> parse_preview_handle(std::string_view text) {
    text = horavelle_core::settings::trim_white_space(text);
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, so the value cannot wrap: at 1844674407370955161 a further
        // digit 5 gives exactly the 64-bit maximum and passes, while 6 is refused.
        if (value > (max - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::uint32_t preview_extent(std::uint32_t extent) {
    // 0x80000000 and above turn negative in the cast, so they give 1 just as 0 does.
    return static_cast<std::int32_t>(extent) <= 0 ? 1 : extent;
}

}  // namespace horavelle_windows::command_line
