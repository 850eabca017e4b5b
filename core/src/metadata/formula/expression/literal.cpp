/*
 * Reads number literals, giving a value only when the whole text is a number. Whole numbers may be
 * decimal or carry a 0x, 0b or 0o prefix, and one that does not fit 64 bits is refused. Floats are
 * first checked against the grammar by hand and then converted by std::from_chars; those out of
 * range become infinity or zero instead of failing.
 */
#include "metadata/formula/expression/literal.hpp"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <limits>
#include <system_error>

namespace horavelle_core::metadata::formula::expression::detail {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::optional<std::int64_t> read_in_base(std::string_view digits, int base) {
    if (digits.empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // from_chars stops at the first character it cannot use, so the end must be checked too: "12a"
    // would otherwise read as 12.
    if (result.ec != std::errc{} || result.ptr != digits.data() + digits.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::int64_t> read_whole_number(std::string_view text) {
    // from_chars would take a leading '-'; the language never puts one into a literal.
    if (text.empty() || text.front() == '-') return std::nullopt;
    if (text.size() >= 2 && text[0] == '0') {
        const std::string_view rest = text.substr(2);
        // The sign check above sees only the first character, so "0x-5" has to be refused here.
        if (!rest.empty() && rest.front() == '-') return std::nullopt;
        // "0x1F" gives 31 and a bare "0x" gives nothing. Prefixes are lower case only; other texts
        // go on to base 10, where "007" is 7.
        switch (text[1]) {
            case 'x': return read_in_base(rest, 16);
            case 'b': return read_in_base(rest, 2);
            case 'o': return read_in_base(rest, 8);
            default: break;
        }
    }
    return read_in_base(text, 10);
}

std::optional<double> read_float(std::string_view text) {
    std::string_view body = text;
    bool negative = false;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        // The sign is removed here and applied at the end, because from_chars refuses a '+'. A
        // second sign then finds no digit and is refused.
        body.remove_prefix(1);
    }
    if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity")) {
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (equals_ignoring_case(body, "nan")) return std::numeric_limits<double>::quiet_NaN();

    // digits [. digits] [e [sign] digits], with a digit before or after the point.
    std::size_t i = 0;
    std::size_t integer_digits = 0;
    std::size_t fraction_digits = 0;
    bool nonzero_seen = false;
    // For "123" it ends at 2 and for "0.05" at -2, the powers of ten of their first non-zero
    // digits.
    long long leading_exponent = 0;  // decimal position of the first non-zero digit
    while (i < body.size() && is_digit(body[i])) {
        if (nonzero_seen) {
            ++leading_exponent;
        } else if (body[i] != '0') {
            nonzero_seen = true;
        }
        ++i, ++integer_digits;
    }
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && is_digit(body[i])) {
            if (!nonzero_seen) {
                --leading_exponent;
                if (body[i] != '0') nonzero_seen = true;
            }
            ++i, ++fraction_digits;
        }
    }
    if (integer_digits + fraction_digits == 0) return std::nullopt;
    long long exponent = 0;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        bool exponent_negative = false;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) {
            exponent_negative = body[i] == '-';
            ++i;
        }
        const std::size_t start = i;
        while (i < body.size() && is_digit(body[i])) {
            // The cap keeps a long run of exponent digits from overflowing the integer.
            exponent = std::min<long long>(exponent * 10 + (body[i] - '0'), 1'000'000'000'000LL);
            ++i;
        }
        if (i == start) return std::nullopt;
        if (exponent_negative) exponent = -exponent;
    }
    if (i != body.size()) return std::nullopt;

    double value = 0.0;
    const auto result = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars reports too large and too small alike, so the size is judged from the digits:
        // "0.001e400" has -3 + 400 = 397 and becomes infinity, "100e-400" has 2 - 400 = -398 and
        // becomes zero.
        const bool overflow = nonzero_seen && leading_exponent + exponent >= 0;
        value = overflow ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (result.ec != std::errc{} || result.ptr != body.data() + body.size()) {
        return std::nullopt;
    }
    // Negating also keeps the sign of a zero, so "-0.0" gives -0.0.
    return negative ? -value : value;
}

}  // namespace horavelle_core::metadata::formula::expression::detail
