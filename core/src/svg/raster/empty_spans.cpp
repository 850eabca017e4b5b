// Runs of character data that librsvg would lay out empty, written as a
// zero-width space.

#include "empty_spans.hpp"

#include "text_content.hpp"

#include <glib.h>

#include <string>

namespace horavelle_core::svg::raster::detail {

namespace xml = horavelle_platform::xml;

namespace {

constexpr std::string_view XML_NAMESPACE = "http://www.w3.org/XML/1998/namespace";

// Unicode's White_Space, which librsvg's trimming takes out.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}

// Whether UTF-8 text is white space only, and whether only line feeds.
struct WhiteSpace {
    bool white = true;
    bool line_feeds = true;
};

WhiteSpace white_space_of(std::string_view text) {
    WhiteSpace found;
    // The reader hands on character data as well-formed UTF-8.
    for (const char* at = text.data(); at < text.data() + text.size() && found.white; at = g_utf8_next_char(at)) {
        const char32_t code = g_utf8_get_char(at);
        found.white = is_white_space(code);
        found.line_feeds = found.line_feeds && code == '\n';
    }
    return found;
}

}  // namespace

std::vector<Edit> empty_span_edits(const xml::Document& document, std::span<const xml::ByteRange> cuts) {
    const std::size_t size = document.size();
    const std::vector<bool> seen = elements_given(document, cuts);
    std::vector<bool> preserve(size, false);  // xml:space="preserve" holds
    for (xml::NodeId id = 0; id < size; ++id) {
        if (!seen[id]) continue;
        const xml::Node& node = document.node(id);
        preserve[id] = node.parent != xml::no_node && preserve[node.parent];
        // Another value is refused, and the parent's holds.
        if (const xml::Attribute* space = node.attribute_ns(XML_NAMESPACE, "space")) {
            if (space->value == "preserve") preserve[id] = true;
            if (space->value == "default") preserve[id] = false;
        }
    }
    // Elements in xml:space="default", and trefs in it.
    std::vector<bool> default_space(size);
    for (xml::NodeId id = 0; id < size; ++id) default_space[id] = !preserve[id];
    const std::vector<bool> laid_out = elements_laid_out(document, seen, default_space);

    std::vector<Edit> edits;
    for (xml::NodeId id = 0; id < size; ++id) {
        if (!laid_out[id]) continue;
        // The children librsvg is given: character data, and the elements
        // outside cuts.
        std::vector<xml::NodeId> children;
        for (const xml::NodeId child : document.node(id).children) {
            if (document.node(child).is_text() || seen[child]) children.push_back(child);
        }
        for (std::size_t first = 0; first < children.size();) {
            if (!document.node(children[first]).is_text()) {
                ++first;
                continue;
            }
            // A run: the character data up to the next element, which librsvg
            // joins across comments and processing instructions.
            std::size_t last = first;
            std::string text = document.node(children[first]).text;
            while (last + 1 < children.size() && document.node(children[last + 1]).is_text()) {
                text += document.node(children[++last]).text;
            }
            const bool between_elements = first > 0 && last + 1 < children.size();
            const WhiteSpace white = white_space_of(text);
            if (!text.empty() && white.white && (!between_elements || white.line_feeds)) {
                // Each piece of the run edited alone: a cut between them keeps its own edit.
                edits.push_back({document.node(children[first]).range, "&#x200B;"});
                for (std::size_t other = first + 1; other <= last; ++other) {
                    edits.push_back({document.node(children[other]).range, ""});
                }
            }
            first = last + 1;
        }
    }
    return edits;
}

}  // namespace horavelle_core::svg::raster::detail
