/*
 * Reads words, whole numbers and floats from attribute text without using the locale. split_words
 * steps through the text one decoded character at a time and cuts at white space. The number
 * readers check the complete spelling themselves before std::from_chars converts it, so trailing
 * text is refused rather than ignored. Failure is an empty optional, with no message.
 */
#include "metadata/parser/text_reading.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace horavelle_core::metadata::parser::detail {

namespace {

// A zero-width space, U+200B, is not in the set and does not split words.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}

// Decodes the character at `pos` and returns it with its length in bytes.
// A byte that does not start a valid sequence stands for itself (length 1),
// which is never white space.
std::pair<char32_t, std::size_t> decode(std::string_view text, std::size_t pos) {
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if (b0 < 0x80) return {b0, 1};
    std::size_t length = 0;
    char32_t c = 0;
    if ((b0 & 0xe0) == 0xc0) {
        length = 2;
        c = b0 & 0x1f;
    } else if ((b0 & 0xf0) == 0xe0) {
        length = 3;
        c = b0 & 0x0f;
    } else if ((b0 & 0xf8) == 0xf0) {
        length = 4;
        c = b0 & 0x07;
    } else {
        return {0xfffd, 1};
    }
    // A sequence cut off by the end of the text counts as one odd byte, which also keeps the loop
    // below from reading past the end.
    if (pos + length > text.size()) return {0xfffd, 1};
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(text[pos + i]);
        if ((b & 0xc0) != 0x80) return {0xfffd, 1};
        // Each following byte adds six bits: e3 80 80 goes from 0x3 through 0xc0 to 0x3000, the
        // ideographic space.
        c = (c << 6) | (b & 0x3f);
    }
    return {c, length};
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// Whether the decimal number spelled by `mantissa` (digits and at most one
// '.') times ten to `exponent` is at least 1; used only to tell overflow from
// underflow when the conversion leaves the float range.
bool at_least_one(std::string_view mantissa, std::string_view exponent) {
    // Without a point, find gives npos and the point is taken to stand behind the last digit.
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    // In "12.5" the first non-zero digit has position 1, in "0.05" position -2.
    const std::size_t first = mantissa.find_first_of("123456789");
    // A zero mantissa stays zero whatever the exponent.
    if (first == std::string_view::npos) return false;
    // Decimal exponent of the first non-zero digit.
    const long long position =
        first < point ? static_cast<long long>(point - first) - 1 : -static_cast<long long>(first - point);
    long long e = 0;
    bool negative = false;
    std::size_t i = 0;
    if (i < exponent.size() && (exponent[i] == '+' || exponent[i] == '-')) negative = exponent[i++] == '-';
    for (; i < exponent.size(); ++i) {
        // The cap keeps a very long exponent from overflowing the sum while leaving it large
        // enough to decide the sign for ordinary mantissas.
        e = std::min<long long>(e * 10 + (exponent[i] - '0'), 1'000'000'000LL);
    }
    // "0.05e40" gives -2 + 40 = 38, so it is at least 1; "5e-50" gives -50, so it is not.
    return position + (negative ? -e : e) >= 0;
}

}  // namespace

std::vector<std::string> split_words(std::string_view text) {
    std::vector<std::string> words;
    // The current word runs from start to pos. Equal positions mean an empty word, as between two
    // spaces, and nothing is added.
    std::size_t start = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto [c, length] = decode(text, pos);
        if (is_white_space(c)) {
            if (pos > start) words.emplace_back(text.substr(start, pos - start));
            start = pos + length;
        }
        pos += length;
    }
    // The last word has no white space behind it to end it.
    if (pos > start) words.emplace_back(text.substr(start, pos - start));
    return words;
}

std::optional<std::uint64_t> read_unsigned(std::string_view text) {
    // from_chars does not accept a plus sign. A second one fails the digit check.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || !std::all_of(text.begin(), text.end(), is_digit)) return std::nullopt;
    std::uint64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // With digits assured, this catches overflow, such as 18446744073709551616.
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<float> read_float(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        // The sign is taken off because from_chars refuses '+', and is multiplied back at the end,
        // which also keeps "-0" negative.
        text.remove_prefix(1);
    }
    const float sign = negative ? -1.0f : 1.0f;
    if (equals_ignoring_case(text, "inf") || equals_ignoring_case(text, "infinity")) {
        return sign * std::numeric_limits<float>::infinity();
    }
    if (equals_ignoring_case(text, "nan")) return std::numeric_limits<float>::quiet_NaN();

    // Mantissa: digits, an optional '.' and digits, at least one digit in all.
    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    }
    // Refuses "." and "e5", while "5." and ".5" pass.
    if (digits == 0) return std::nullopt;
    const std::string_view mantissa = text.substr(0, i);
    std::string_view exponent;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        const std::size_t first = j;
        while (j < text.size() && is_digit(text[j])) ++j;
        // from_chars would read "1e" as 1 and stop at the letter; here the whole text is refused.
        if (j == first) return std::nullopt;
        exponent = text.substr(i + 1, j - i - 1);
        i = j;
    }
    if (i != text.size()) return std::nullopt;

    float value = 0.0f;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // This code covers both too large and too small values and leaves value unchanged, so the
    // spelling has to tell which it was.
    if (result.ec == std::errc::result_out_of_range) {
        if (at_least_one(mantissa, exponent)) return sign * std::numeric_limits<float>::infinity();
        // Below the float range: a subnormal or zero, read through a double.
        double wide = 0.0;
        const auto wide_result =
            std::from_chars(text.data(), text.data() + text.size(), wide, std::chars_format::general);
        // 1e-400 lies below even the double range and becomes zero, with its sign kept.
        if (wide_result.ec != std::errc{}) wide = 0.0;
        return sign * static_cast<float>(wide);
    }
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) return std::nullopt;
    return sign * value;
}

}  // namespace horavelle_core::metadata::parser::detail
