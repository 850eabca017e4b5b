// Following a group into what it draws.

#include "reach.hpp"

#include <unordered_set>
#include <vector>

namespace horavelle_core::svg::raster::detail {

namespace xml = horavelle_platform::xml;

// Works through a list of subtree roots instead of recursing, so long chains of references do not
// deepen the call stack.
bool each_drawn_element(const SvgTree::Impl& impl, xml::NodeId group, const std::function<bool(xml::NodeId)>& visit) {
    const xml::Document& doc = impl.document;
    std::vector<xml::NodeId> pending{group};
    std::unordered_set<xml::NodeId> visited{group};
    while (!pending.empty()) {
        const xml::NodeId top = pending.back();
        pending.pop_back();
        // A subtree is a contiguous run of node ids ending before subtree_end.
        for (xml::NodeId i = top, end = doc.node(top).subtree_end; i < end; ++i) {
            const xml::Node& node = doc.node(i);
            if (!node.is_element()) continue;
            if (!visit(i)) return false;
            const xml::Attribute* href = node.local_name == "use" ? node.href() : nullptr;
            if (!href || !href->value.starts_with('#')) continue;
            const xml::NodeId target = impl.find(std::string_view(href->value).substr(1));
            // Marking a target before it is queued ends reference cycles. Only roots are marked,
            // so an element inside the group that a `use` also names is visited twice.
            if (target != xml::no_node && visited.insert(target).second) pending.push_back(target);
        }
    }
    return true;
}

}  // namespace horavelle_core::svg::raster::detail
