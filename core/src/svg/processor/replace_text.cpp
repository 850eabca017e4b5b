// Writing a new text into a face's text element.

#include "horavelle_core/svg/processor.hpp"

namespace horavelle_core::svg::processor {

namespace xml = horavelle_platform::xml;

// Splices the new text into the source by byte range instead of writing the parsed document out
// again, so everything else stays byte for byte. If any step finds nothing, the source is returned
// unchanged.
std::string replace_element_text(std::string_view svg, std::string_view id, std::string_view new_text) {
    const auto doc = xml::parse(svg);
    if (!doc) return std::string(svg);
    const xml::NodeId element = drawing_element_by_id(*doc, id);
    if (element == xml::no_node) return std::string(svg);

    xml::NodeId text_element = xml::no_node;
    // The scan starts at the element itself, so the id may sit on the text element or on a group
    // around it; the first text element in document order is used.
    for (xml::NodeId at = element; at < doc->node(element).subtree_end; ++at) {
        const auto& node = doc->node(at);
        if (node.is_element() && node.local_name == "text") {
            text_element = at;
            break;
        }
    }
    if (text_element == xml::no_node) return std::string(svg);
    const xml::NodeId text_node = doc->first_text_child(text_element);
    if (text_node == xml::no_node) return std::string(svg);

    const ByteRange range = doc->node(text_node).range;
    std::string out;
    out.reserve(svg.size() - range.size() + new_text.size());
    out.append(svg.substr(0, range.start));
    out.append(new_text);
    out.append(svg.substr(range.end));
    return out;
}

}  // namespace horavelle_core::svg::processor
