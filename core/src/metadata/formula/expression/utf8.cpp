/*
 * Decodes UTF-8 by hand, one character at a time, and builds validation and trimming on that
 * single decoder. A caller walks a text by adding each decoded length to its byte position, which
 * has to start on a character's first byte. Nothing is kept between calls, and trimming returns a
 * view into the caller's bytes, so those must outlive it.
 */
#include "metadata/formula/expression/utf8.hpp"

namespace horavelle_core::metadata::formula::expression::detail {

std::optional<DecodedChar> decode_utf8(std::string_view text, std::size_t position) {
    if (position >= text.size()) return std::nullopt;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[position + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return DecodedChar{lead, 1};

    std::size_t length = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    // Comparing the bytes left avoids the sum position + length; the subtraction cannot wrap,
    // since position is below the size here.
    if (text.size() - position < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
        // Each continuation byte adds six low bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // The minimum catches padded forms: C0 80 decodes to 0, below 0x80.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    return DecodedChar{code, length};
}

bool is_valid_utf8(std::string_view text) {
    std::size_t position = 0;
    while (position < text.size()) {
        const auto decoded = decode_utf8(text, position);
        if (!decoded) return false;
        position += decoded->length;
    }
    return true;
}

bool is_char_boundary(std::string_view text, std::size_t position) {
    // The end itself counts as a boundary, anything past it does not.
    if (position >= text.size()) return position == text.size();
    return (static_cast<unsigned char>(text[position]) & 0xC0) != 0x80;
}

bool is_white_space(char32_t code) {
    switch (code) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
        case 0x85: case 0xA0: case 0x1680:
        case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return code >= 0x2000 && code <= 0x200A;
    }
}

std::string_view trim_white_space(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const auto decoded = decode_utf8(text, start);
        if (!decoded || !is_white_space(decoded->code)) break;
        start += decoded->length;
    }
    std::size_t end = text.size();
    while (end > start) {
        // Steps back from the last byte to the lead byte of the last character, because decoding
        // only works forwards.
        std::size_t lead = end - 1;
        while (lead > start && !is_char_boundary(text, lead)) --lead;
        const auto decoded = decode_utf8(text, lead);
        if (!decoded || !is_white_space(decoded->code)) break;
        end = lead;
    }
    return text.substr(start, end - start);
}

}  // namespace horavelle_core::metadata::formula::expression::detail
