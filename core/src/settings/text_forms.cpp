// The text forms of option values: colours, hour formats, whole numbers.
#include "horavelle_core/settings.hpp"

#include <limits>

namespace horavelle_core::settings {

namespace {

// Length in bytes of the Unicode white-space character that starts `text`, or 0.
std::size_t white_space_prefix(std::string_view text) {
    // Works on raw UTF-8 bytes and checks the length before each read, so text cut off inside a
    // character gives 0 instead of reading past the end.
    if (text.empty()) return 0;
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char b0 = byte(0);
    if ((b0 >= 0x09 && b0 <= 0x0D) || b0 == 0x20) return 1;
    // The two-byte cases are U+0085 and U+00A0.
    if (b0 == 0xC2 && text.size() >= 2 && (byte(1) == 0x85 || byte(1) == 0xA0)) return 2;
    if (text.size() < 3) return 0;
    unsigned char b1 = byte(1), b2 = byte(2);
    if (b0 == 0xE1 && b1 == 0x9A && b2 == 0x80) return 3;  // U+1680
    if (b0 == 0xE2 && b1 == 0x80 && ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF)) {
        return 3;  // U+2000..U+200A, U+2028, U+2029, U+202F
    }
    if (b0 == 0xE2 && b1 == 0x81 && b2 == 0x9F) return 3;  // U+205F
    if (b0 == 0xE3 && b1 == 0x80 && b2 == 0x80) return 3;  // U+3000
    return 0;
}

// Length in bytes of the Unicode white-space character that ends `text`, or 0.
std::size_t white_space_suffix(std::string_view text) {
    // Tries tails of one, two and three bytes and accepts one only if a white-space character
    // fills it exactly. For text ending in C2 A0, the tail A0 gives 0, then C2 A0 gives 2.
    for (std::size_t len = 1; len <= 3 && len <= text.size(); ++len) {
        std::string_view tail = text.substr(text.size() - len);
        if (white_space_prefix(tail) == len) return len;
    }
    return 0;
}

// Returns -1 for anything that is not a hexadecimal digit, in either case.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
    while (std::size_t n = white_space_prefix(text)) text.remove_prefix(n);
    while (std::size_t n = white_space_suffix(text)) text.remove_suffix(n);
    return text;
}

// Reads six characters after any number of '#' signs, with white space around them ignored.
// "#ff8000" gives 0xff8000, which splits into 255, 128 and 0.
std::optional<Rgb> parse_color(std::string_view text) {
    text = trim_white_space(text);
    while (!text.empty() && text.front() == '#') text.remove_prefix(1);
    // The length includes a leading '+', so "+12345" passes with five digits and gives 0x012345,
    // that is 1, 35 and 69.
    if (text.size() != 6) return std::nullopt;
    // A leading '+' is accepted as the sign of the hexadecimal number.
    std::size_t first = text.front() == '+' ? 1 : 0;
    std::uint32_t value = 0;
    for (std::size_t i = first; i < text.size(); ++i) {
        int digit = hex_digit(text[i]);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    // At most six digits were read, so the value fits in 24 bits; each cast keeps the low eight
    // bits of its shift.
    return Rgb{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
               static_cast<std::uint8_t>(value)};
}

// Pads each channel to two lower-case digits, so parse_color reads the result back as the same
// colour.
std::string format_color(Rgb color) { return fmt::format("#{:02x}{:02x}{:02x}", color.r, color.g, color.b); }

// The match is case-sensitive: "Auto" is rejected.
std::optional<HourFormat> parse_time_format(std::string_view text) {
    text = trim_white_space(text);
    if (text == "auto") return HourFormat::Auto;
    if (text == "12") return HourFormat::Hours12;
    if (text == "24") return HourFormat::Hours24;
    return std::nullopt;
}

// Accepts one optional sign followed by decimal digits only. A lone sign, a second sign, a decimal
// point or a value outside the 32-bit range gives nothing.
std::optional<std::int32_t> parse_whole_number(std::string_view text) {
    text = trim_white_space(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Accumulate the magnitude in 64 bits and stop as soon as it leaves the 32-bit range.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    // The magnitude is at most 2,147,483,648 before each step, so multiplying by ten stays far
    // inside 64 bits however long the text is.
    std::int64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit) return std::nullopt;
    }
    std::int64_t value = negative ? -magnitude : magnitude;
    // The limit leaves room for the negative end of the range: 2147483648 is rejected here, while
    // -2147483648 passes.
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// Parses text according to the kind of the option. Booleans have to match exactly, whereas the
// other kinds ignore surrounding white space, so " true" fails but " 12" can pass.
std::optional<OptionValue> parse_option_value(const OptionSpec& spec, std::string_view text) {
    switch (spec.kind()) {
        case OptionValue::Kind::Boolean:
            if (text == "true") return OptionValue::boolean(true);
            if (text == "false") return OptionValue::boolean(false);
            return std::nullopt;
        case OptionValue::Kind::Color:
            if (auto c = parse_color(text)) return OptionValue::color(*c);
            return std::nullopt;
        case OptionValue::Kind::TimeFormat:
            if (auto f = parse_time_format(text)) return OptionValue::time_format(*f);
            return std::nullopt;
        case OptionValue::Kind::Number: {
            auto n = parse_whole_number(text);
            // Both bounds are inclusive, and a number outside them is rejected rather than
            // clamped.
            if (!n || *n < spec.minimum || *n > spec.maximum) return std::nullopt;
            return OptionValue::number(*n);
        }
    }
    return std::nullopt;
}

// The wording completes the "needs ..." warning of parse_setting_overrides.
std::string describe_option_kind(const OptionSpec& spec) {
    switch (spec.kind()) {
        case OptionValue::Kind::Boolean: return "true or false";
        case OptionValue::Kind::Color: return "a color like #rrggbb";
        case OptionValue::Kind::TimeFormat: return "auto, 12 or 24";
        case OptionValue::Kind::Number:
            return fmt::format("a whole number from {} to {}", spec.minimum, spec.maximum);
    }
    return {};
}

}  // namespace horavelle_core::settings
