// The elements whose character data librsvg may lay out.

#include "text_content.hpp"

#include "internal.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace horavelle_core::svg::raster::detail {

namespace xml = horavelle_platform::xml;

namespace {

bool is_svg(const xml::Node& node, std::string_view local_name) {
    return node.is_element() && node.local_name == local_name && in_svg_namespace(node);
}

}  // namespace

// Walks the nodes in id order with one cursor into `cuts`, which moves only forward; this needs
// node starts that rise with the id, and cuts that are sorted and disjoint.
std::vector<bool> elements_given(const xml::Document& document, std::span<const xml::ByteRange> cuts) {
    std::vector<bool> given(document.size(), false);
    std::size_t cut = 0;
    for (xml::NodeId id = 0; id < document.size(); ++id) {
        const xml::Node& node = document.node(id);
        while (cut < cuts.size() && cuts[cut].end <= node.range.start) ++cut;
        if (cut < cuts.size() && node.range.start >= cuts[cut].start) {
            // The whole subtree stays false: with a `subtree_end` of 9, `id` becomes 8 and the
            // loop's increment goes on at 9.
            id = node.subtree_end - 1;
            continue;
        }
        given[id] = node.is_element();
    }
    return given;
}

std::vector<bool> elements_laid_out(const xml::Document& document, const std::vector<bool>& given,
                                    const std::vector<bool>& counts) {
    const std::size_t size = document.size();
    std::vector<bool> laid_out(size, false);
    // Filled before any tref is looked at, since a tref may name an element further on. An id used
    // twice keeps all its elements, so that the result covers whichever one librsvg takes. The
    // keys view the document's text.
    std::unordered_map<std::string_view, std::vector<xml::NodeId>> by_id;
    for (xml::NodeId id = 0; id < size; ++id) {
        if (!given[id]) continue;
        if (const xml::Attribute* attribute = document.node(id).id()) by_id[attribute->value].push_back(id);
    }
    std::vector<xml::NodeId> named;  // what the trefs that count name
    for (xml::NodeId id = 0; id < size; ++id) {
        if (!given[id] || !counts[id]) continue;
        const xml::Node& node = document.node(id);
        laid_out[id] = is_svg(node, "text") || is_svg(node, "tspan") || is_svg(node, "a");
        if (!is_svg(node, "tref")) continue;
        for (const xml::Attribute& attribute : node.attributes) {
            if (attribute.local_name != "href") continue;
            if (!attribute.namespace_uri.empty() && attribute.namespace_uri != xml::xlink_namespace) continue;
            // Only a reference within the document counts: " #a " names `a`, while "b.svg#a" is
            // passed over.
            const std::string_view reference = trim(attribute.value);
            if (reference.empty() || reference.front() != '#') continue;
            if (const auto found = by_id.find(reference.substr(1)); found != by_id.end()) {
                named.insert(named.end(), found->second.begin(), found->second.end());
            }
        }
    }
    // In document order, nested or repeated targets can be marked in one sweep. With targets
    // spanning 3 to 10 and 5 to 7, the second starts at `marked_to`, 10, and has nothing left to
    // do.
    std::ranges::sort(named);
    xml::NodeId marked_to = 0;
    for (const xml::NodeId top : named) {
        for (xml::NodeId id = std::max(top, marked_to); id < document.node(top).subtree_end; ++id) {
            // `counts` is not asked here, as a tref takes the text of any given element. No
            // earlier mark is lost, because only given elements were marked.
            laid_out[id] = given[id];
        }
        marked_to = std::max(marked_to, document.node(top).subtree_end);
    }
    return laid_out;
}

// The ids keep attribute order and any repeats, and view the element's attribute values, so they
// must not outlive the document.
std::vector<std::string_view> href_ids(const xml::Node& element) {
    std::vector<std::string_view> ids;
    for (const xml::Attribute& attribute : element.attributes) {
        if (attribute.local_name != "href") continue;
        if (!attribute.namespace_uri.empty() && attribute.namespace_uri != xml::xlink_namespace) continue;
        const std::string_view reference = trim(attribute.value);
        if (!reference.empty() && reference.front() == '#') ids.push_back(reference.substr(1));
    }
    return ids;
}

}  // namespace horavelle_core::svg::raster::detail
