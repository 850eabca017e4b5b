// Look-ups on a parsed document: attributes, ids, ancestors, text children.

#include "horavelle_platform/xml.hpp"

namespace horavelle_platform::xml {

const Attribute* Node::attribute(std::string_view name) const {
    for (const auto& attribute : attributes) {
        if (attribute.namespace_uri.empty() && attribute.local_name == name) return &attribute;
    }
    return nullptr;
}

const Attribute* Node::attribute_ns(std::string_view uri, std::string_view name) const {
    for (const auto& attribute : attributes) {
        if (attribute.namespace_uri == uri && attribute.local_name == name) return &attribute;
    }
    return nullptr;
}

// Tells a missing attribute (nothing) from an empty one (an empty view). The view points into the
// node's own string, so it must not outlive the document.
std::optional<std::string_view> Node::attribute_value(std::string_view name) const {
    if (const auto* found = attribute(name)) return std::string_view(found->value);
    return std::nullopt;
}

const Attribute* Node::href() const {
    // An empty plain `href` still wins over the XLink one, because its presence is tested and not
    // its value.
    if (const auto* plain = attribute("href")) return plain;
    return attribute_ns(xlink_namespace, "href");
}

NodeId Document::find_by_id(std::string_view id) const {
    // The map already holds the first element for a repeated id, since the builder's try_emplace
    // never replaces an entry.
    const auto found = first_by_id_.find(id);
    return found == first_by_id_.end() ? no_node : found->second;
}

// Nearest first: with root 0, child 1 and grandchild 2, ancestors(2) gives 1, 0, and the root
// gives an empty list. `id` is not range-checked, so rule out no_node before the call.
std::vector<NodeId> Document::ancestors(NodeId id) const {
    std::vector<NodeId> out;
    for (NodeId at = nodes_[id].parent; at != no_node; at = nodes_[at].parent) out.push_back(at);
    return out;
}

NodeId Document::first_text_child(NodeId element) const {
    for (const NodeId child : nodes_[element].children) {
        if (nodes_[child].is_text()) return child;
    }
    return no_node;
}

}  // namespace horavelle_platform::xml
