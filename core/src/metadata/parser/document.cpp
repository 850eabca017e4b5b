/*
 * Gives the other parsers their access to the SVG: the parsed document, the children of the
 * metadata blocks, and attribute lookup. The attribute functions return views into the document's
 * own strings, so the document must outlive them.
 */
#include <fmt/format.h>

#include "horavelle_core/metadata/parser.hpp"

namespace horavelle_core::metadata::parser {

namespace xml = horavelle_platform::xml;

namespace {
constexpr std::string_view block_name = "horavelle";
}

std::expected<xml::Document, std::string> parse_metadata_document(std::string_view svg) {
    xml::ParseOptions options;
    // SVG files often carry a DOCTYPE declaration, so a DTD is allowed.
    options.allow_dtd = true;
    options.node_limit = 4'294'967'295u;
    auto document = xml::parse(svg, options);
    if (!document) return std::unexpected(fmt::format("Failed to parse SVG: {}", document.error()));
    return std::move(*document);
}

std::vector<xml::NodeId> clock_element_children(const xml::Document& document) {
    std::vector<xml::NodeId> children;
    // Goes through all nodes, so several blocks at different depths are joined in node order.
    // Blocks are matched by local name alone, whatever their namespace.
    for (const xml::Node& node : document.nodes()) {
        if (!node.is_element() || node.local_name != block_name) continue;
        for (const xml::NodeId child : node.children) {
            if (document.node(child).is_element()) children.push_back(child);
        }
    }
    return children;
}

// An absent attribute gives nothing, whereas one written as empty gives an empty view.
std::optional<std::string_view> attribute_value(const xml::Node& element, std::string_view local_name) {
    const xml::Attribute* attribute = element.attribute(local_name);
    if (attribute == nullptr) return std::nullopt;
    return std::string_view(attribute->value);
}

std::optional<std::string_view> attribute_value_ns(const xml::Node& element, std::string_view namespace_uri,
                                                   std::string_view local_name) {
    const xml::Attribute* attribute = element.attribute_ns(namespace_uri, local_name);
    if (attribute == nullptr) return std::nullopt;
    return std::string_view(attribute->value);
}

}  // namespace horavelle_core::metadata::parser
