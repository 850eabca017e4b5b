// Looking up the drawing's elements by id, past the face's metadata.

#include "horavelle_core/svg/processor.hpp"

namespace horavelle_core::svg::processor {

namespace xml = horavelle_platform::xml;

namespace {

bool is_metadata(const xml::Node& node) {
    return node.is_element() && (node.local_name == "metadata" || node.local_name == "horavelle");
}

// The outermost metadata element below the root that holds the node (or is
// it), or no_node. Walks up the parents, without recursion.
xml::NodeId enclosing_metadata(const xml::Document& doc, xml::NodeId id) {
    xml::NodeId outer = xml::no_node;
    for (xml::NodeId at = id; at != xml::no_node && at != doc.root_id(); at = doc.node(at).parent) {
        if (is_metadata(doc.node(at))) outer = at;
    }
    return outer;
}

}  // namespace

xml::NodeId drawing_element_by_id(const xml::Document& doc, std::string_view id) {
    const xml::NodeId first = doc.find_by_id(id);
    if (first == xml::no_node) return first;
    const xml::NodeId metadata = enclosing_metadata(doc, first);
    if (metadata == xml::no_node) return first;
    // The metadata comes first: go on in document order after it, stepping
    // over every further metadata element with its content.
    for (xml::NodeId at = doc.node(metadata).subtree_end; at < doc.size();) {
        const xml::Node& node = doc.node(at);
        if (is_metadata(node)) {
            at = node.subtree_end;
            continue;
        }
        if (node.is_element()) {
            if (const xml::Attribute* own = node.id(); own != nullptr && own->value == id) return at;
        }
        ++at;
    }
    return xml::no_node;
}

}  // namespace horavelle_core::svg::processor
