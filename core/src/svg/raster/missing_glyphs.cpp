// Characters of text that no font has a glyph for, written as U+FFFD.

#include "missing_glyphs.hpp"

#include "text_content.hpp"

#include <glib.h>

#include <string>

namespace horavelle_core::svg::raster::detail {

namespace xml = horavelle_platform::xml;

namespace {

// Characters that Pango lays out without drawing anything: white space,
// the C0 and C1 controls that are white space, and Unicode's default
// ignorable characters.
bool drawn_as_nothing(char32_t c) {
    return c == 0x09 || c == 0x0a || c == 0x0d || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0xad ||
           c == 0x34f || c == 0x61c || c == 0x115f || c == 0x1160 || c == 0x1680 || c == 0x17b4 || c == 0x17b5 ||
           (c >= 0x180b && c <= 0x180f) || (c >= 0x2000 && c <= 0x200f) || (c >= 0x2028 && c <= 0x202f) ||
           (c >= 0x205f && c <= 0x206f) || c == 0x3000 || c == 0x3164 || (c >= 0xfe00 && c <= 0xfe0f) ||
           c == 0xfeff || c == 0xffa0 || (c >= 0xfff0 && c <= 0xfff8) || (c >= 0x1bca0 && c <= 0x1bca3) ||
           (c >= 0x1d173 && c <= 0x1d17a) || (c >= 0xe0000 && c <= 0xe0fff);
}

// The character data written again as XML, each character that no font
// has replaced; none when every character has a font.
std::optional<std::string> with_glyphs(std::string_view text, Covers covers) {
    std::string out;
    bool replaced = false;
    // The reader hands on character data as well-formed UTF-8.
    for (const char* at = text.data(); at < text.data() + text.size(); at = g_utf8_next_char(at)) {
        char32_t c = g_utf8_get_char(at);
        if (!drawn_as_nothing(c) && !covers(c)) {
            replaced = true;
            if (covers(0xfffd)) c = 0xfffd;
            else if (covers('?')) c = '?';
            else continue;
        }
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\r': out += "&#13;"; break;  // a line end the reader would otherwise turn into a line feed
        default: {
            char bytes[6];
            out.append(bytes, static_cast<std::size_t>(g_unichar_to_utf8(c, bytes)));
        }
        }
    }
    if (!replaced) return std::nullopt;
    return out;
}

}  // namespace

std::vector<Edit> missing_glyph_edits(const xml::Document& document, std::span<const xml::ByteRange> cuts,
                                      Covers covers) {
    const std::vector<bool> given = elements_given(document, cuts);
    const std::vector<bool> laid_out = elements_laid_out(document, given, given);
    std::vector<Edit> edits;
    for (xml::NodeId id = 0; id < document.size(); ++id) {
        if (!laid_out[id]) continue;
        for (const xml::NodeId child : document.node(id).children) {
            const xml::Node& node = document.node(child);
            if (!node.is_text()) continue;
            if (auto written = with_glyphs(node.text, covers)) edits.push_back({node.range, std::move(*written)});
        }
    }
    return edits;
}

}  // namespace horavelle_core::svg::raster::detail
