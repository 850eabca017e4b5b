/*
 * Builds readable text from strings, floats and durations. Both float writers split off the sign
 * and the special values first, then take the shortest digits of the magnitude from
 * shortest_digits and arrange them, so the helpers see finite, non-zero, positive numbers.
 * quoted_literal and duration_debug work on their own. Nothing here keeps state between calls.
 */
#include "metadata/parser/text_forms.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

namespace horavelle_core::metadata::parser::detail {

namespace {

// The shortest round-trip digits of a finite, non-zero magnitude and the
// decimal exponent of its first digit: 1234.5 gives "12345" and 3.
struct Digits {
    std::string digits;
    int exponent = 0;
};

// The type matters: 0.1f as a float gives "1" and -1, but widened to double it would show digits
// such as 0.10000000149.
template <typename Float>
Digits shortest_digits(Float magnitude) {
    // The shortest scientific form of a double takes well under 64 characters, so the conversion
    // cannot run out of room.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const auto e = text.find('e');
    Digits out;
    for (char c : text.substr(0, e)) {
        if (c != '.') out.digits.push_back(c);
    }
    while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
    std::string_view exponent = text.substr(e + 1);
    // to_chars writes "1.2345e+03", but from_chars takes no plus sign and would leave the exponent
    // at 0.
    if (!exponent.empty() && exponent.front() == '+') exponent.remove_prefix(1);
    std::from_chars(exponent.data(), exponent.data() + exponent.size(), out.exponent);
    return out;
}

// Lays the digits out without exponent.
std::string plain_layout(const Digits& d) {
    const int count = static_cast<int>(d.digits.size());
    if (d.exponent < 0) {
        // Digits "15" with exponent -3 get two zeros after the point: 0.0015.
        return "0." + std::string(static_cast<std::size_t>(-d.exponent - 1), '0') + d.digits;
    }
    // No digit falls behind the point: "1" with exponent 2 is padded with two zeros to "100".
    if (d.exponent + 1 >= count) {
        return d.digits + std::string(static_cast<std::size_t>(d.exponent + 1 - count), '0');
    }
    // "12345" with exponent 3 splits after four digits: "1234.5".
    const auto split = static_cast<std::size_t>(d.exponent + 1);
    return d.digits.substr(0, split) + "." + d.digits.substr(split);
}

}  // namespace

std::string quoted_literal(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters below.
        const auto byte = static_cast<unsigned char>(text[i]);
        // Each continue moves on to the next byte of the loop, past the output code below; only
        // the default case reaches it.
        switch (byte) {
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            case '\0':
                out += "\\0";
                continue;
            default:
                break;
        }
        if (byte < 0x20 || byte == 0x7f) {
            out += fmt::format("\\u{{{:x}}}", byte);
        } else if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            // The C1 control characters U+0080 to U+009F.
            out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(text[i + 1]));
            ++i;
        } else {
            out.push_back(static_cast<char>(byte));
        }
    }
    out.push_back('"');
    return out;
}

std::string float_debug(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // signbit also sees the sign of a negative zero, which value < 0 would miss.
    const std::string sign = std::signbit(value) ? "-" : "";
    const float magnitude = std::fabs(value);
    if (magnitude == 0.0f) return sign + "0.0";
    const Digits d = shortest_digits(magnitude);
    if (magnitude < 1e-4f || magnitude >= 1e16f) {
        std::string mantissa = d.digits.substr(0, 1);
        if (d.digits.size() > 1) mantissa += "." + d.digits.substr(1);
        return sign + mantissa + "e" + std::to_string(d.exponent);
    }
    std::string text = plain_layout(d);
    // 200 is laid out as "200" and needs the ".0" to read as a float.
    if (text.find('.') == std::string::npos) text += ".0";
    return sign + text;
}

std::string plain_decimal(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    const std::string sign = std::signbit(value) ? "-" : "";
    const double magnitude = std::fabs(value);
    if (magnitude == 0.0) return sign + "0";
    return sign + plain_layout(shortest_digits(magnitude));
}

std::string duration_debug(std::chrono::duration<std::uint64_t, std::milli> value) {
    const std::uint64_t ms = value.count();
    if (ms == 0) return "0ns";
    if (ms < 1000) return fmt::format("{}ms", ms);
    std::string text = std::to_string(ms / 1000);
    // The padding keeps the place of the digits: 1050 ms gives "050", trimmed to "05", hence
    // "1.05s". 2000 ms trims to nothing and gives "2s".
    std::string fraction = fmt::format("{:03}", ms % 1000);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) text += "." + fraction;
    return text + "s";
}

}  // namespace horavelle_core::metadata::parser::detail
