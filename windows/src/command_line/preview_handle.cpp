#include "command_line/preview_handle.hpp"

#include <limits>

namespace horavelle_windows::command_line {

namespace {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}

// The code point of the UTF-8 sequence of `length` bytes at `at`, or none when
// the bytes there are no such sequence.
std::optional<char32_t> decode(std::string_view text, std::size_t at, std::size_t length) {
    if (at + length > text.size()) return std::nullopt;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    char32_t c = 0;
    switch (length) {
    case 1:
        return byte(0) < 0x80 ? std::optional<char32_t>(byte(0)) : std::nullopt;
    case 2:
        if ((byte(0) & 0xe0) != 0xc0) return std::nullopt;
        c = byte(0) & 0x1f;
        break;
    case 3:
        if ((byte(0) & 0xf0) != 0xe0) return std::nullopt;
        c = byte(0) & 0x0f;
        break;
    default:
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0) != 0x80) return std::nullopt;
        c = (c << 6) | (byte(i) & 0x3f);
    }
    return c;
}

// How many bytes of white space begin the text. (Every white-space character
// is at most three bytes long in UTF-8.)
std::size_t leading_space(std::string_view text) {
    std::size_t at = 0;
    for (;;) {
        bool found = false;
        for (std::size_t length = 1; length <= 3 && !found; ++length) {
            if (const auto c = decode(text, at, length); c && is_white_space(*c)) {
                at += length;
                found = true;
            }
        }
        if (!found) return at;
    }
}

// How many bytes of white space end the text.
std::size_t trailing_space(std::string_view text) {
    std::size_t end = text.size();
    for (;;) {
        bool found = false;
        for (std::size_t length = 1; length <= 3 && length <= end && !found; ++length) {
            if (const auto c = decode(text, end - length, length); c && is_white_space(*c)) {
                end -= length;
                found = true;
            }
        }
        if (!found) return text.size() - end;
    }
}

}  // namespace

std::optional<std::uint64_t> parse_preview_handle(std::string_view text) {
    text.remove_prefix(leading_space(text));
    text.remove_suffix(trailing_space(text));
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (max - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::uint32_t preview_extent(std::uint32_t extent) {
    return static_cast<std::int32_t>(extent) <= 0 ? 1 : extent;
}

}  // namespace horavelle_windows::command_line
