/*
 * Builds the quoted text by taking one character at a time off the front of the input. The length
 * of the UTF-8 sequence found there decides between an escape and a plain copy. Every step removes
 * at least one byte, so the loop ends for any input, and empty input gives just the two quotes.
 */
#include "horavelle_platform/window.hpp"

#include <fmt/format.h>

namespace horavelle_platform::window {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text` (1 to 4),
// or 0 when it is not one.
std::size_t sequence_length(std::string_view text) {
    // Reads the first byte at once, so the text must not be empty; the caller's loop condition
    // sees to that. The cast keeps bytes from 0x80 up from comparing as negative where char is
    // signed.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    // These bounds are for the second byte alone; later bytes may span the full 80 to bf.
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead < 0x80) return 1;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;   // no overlong forms
        if (lead == 0xed) high = 0x9f;  // no surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if ((byte(i) & 0xc0) != 0x80) return 0;
    }
    return length;
}

}  // namespace

std::string debug_quoted(std::string_view text) {
    std::string out = "\"";
    while (!text.empty()) {
        const std::size_t length = sequence_length(text);
        if (length == 0) {
            out += fmt::format("\\x{{{:02x}}}", static_cast<unsigned char>(text.front()));
            // Only one byte is dropped, so the bytes after it are examined afresh: e2 82 41
            // becomes \x{e2}\x{82}A.
            text.remove_prefix(1);
            continue;
        }
        const auto lead = static_cast<unsigned char>(text.front());
        if (length == 1) {
            switch (lead) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (lead < 0x20 || lead == 0x7f) {
                    out += fmt::format("\\u{{{:x}}}", lead);
                } else {
                    out += static_cast<char>(lead);
                }
            }
        } else if (length == 2 && lead == 0xc2 && static_cast<unsigned char>(text[1]) < 0xa0) {
            // U+0080 to U+009F: the C1 controls, which some terminals obey.
            out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(text[1]));
        } else {
            out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    out += '"';
    return out;
}

}  // namespace horavelle_platform::window
