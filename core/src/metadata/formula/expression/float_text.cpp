/*
 * Writes floats as text in a display and a debug form. Both handle infinities and not-a-number
 * first, then take the shortest digits and decimal exponent from std::to_chars and lay them out
 * themselves. The debug form differs by marking whole values with ".0" and by using an exponent
 * for extreme magnitudes.
 */
#include "metadata/formula/expression/float_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace horavelle_core::metadata::formula::expression::detail {
namespace {

struct ShortestDigits {
    bool negative = false;
    std::string digits;  // significant digits, no leading or trailing zeros ("0" for zero)
    int exponent = 0;    // the value is 0.d1d2d3... x 10^(exponent + 1), i.e. d1 sits at 10^exponent
};

// Needs a finite value, since the parsing relies on an 'e' in the text. 150.0 is written as
// 1.5e+02 and gives the digits "15" with exponent 2.
ShortestDigits shortest_digits(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));

    ShortestDigits out;
    if (!text.empty() && text.front() == '-') {
        out.negative = true;
        text.remove_prefix(1);
    }
    const auto e = text.find('e');
    const std::string_view mantissa = text.substr(0, e);
    for (char c : mantissa) {
        if (c != '.') out.digits.push_back(c);
    }
    int exponent = 0;
    // from_chars does not accept a leading '+', so it is skipped; a '-' is read as part of the
    // number.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
    out.exponent = exponent;
    while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
    return out;
}

std::string plain_decimal(const ShortestDigits& number) {
    std::string out = number.negative ? "-" : "";
    const int count = static_cast<int>(number.digits.size());
    // Three cases by where the point falls: 1 with exponent -5 gets four zeros after "0." and
    // becomes 0.00001; 15 with exponent 2 is padded to 150; 125 with exponent 1 is split into
    // 12.5.
    if (number.exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-number.exponent - 1), '0');
        out += number.digits;
    } else if (number.exponent + 1 >= count) {
        out += number.digits;
        out.append(static_cast<std::size_t>(number.exponent + 1 - count), '0');
    } else {
        out.append(number.digits, 0, static_cast<std::size_t>(number.exponent + 1));
        out += '.';
        out.append(number.digits, static_cast<std::size_t>(number.exponent + 1));
    }
    return out;
}

std::string special_text(double value) {
    if (std::isnan(value)) return "NaN";
    return value < 0 ? "-inf" : "inf";
}

}  // namespace

std::string float_display_text(double value) {
    if (!std::isfinite(value)) return special_text(value);
    return plain_decimal(shortest_digits(value));
}

std::string float_debug_text(double value) {
    if (!std::isfinite(value)) return special_text(value);
    const double magnitude = std::fabs(value);
    const ShortestDigits number = shortest_digits(value);
    // Zero is excluded because it is below 1e-4 but must read 0.0.
    if (magnitude != 0.0 && (magnitude < 1e-4 || magnitude >= 1e16)) {
        std::string out = number.negative ? "-" : "";
        out += number.digits.front();
        if (number.digits.size() > 1) {
            out += '.';
            out.append(number.digits, 1);
        }
        out += 'e';
        out += std::to_string(number.exponent);
        return out;
    }
    std::string out = plain_decimal(number);
    // Keeps a whole Float distinguishable from an Int: 8 becomes 8.0.
    if (out.find('.') == std::string::npos) out += ".0";
    return out;
}

}  // namespace horavelle_core::metadata::formula::expression::detail
