// Removing elements by id, and finding their source ranges.

#include "horavelle_core/svg/processor.hpp"

#include <fmt/format.h>

#include <unordered_set>

namespace horavelle_core::svg::processor {

namespace xml = horavelle_platform::xml;

// Collects ranges in document order. Every element with a wanted id counts, including repeated ids
// and elements inside metadata, which drawing_element_by_id would step over.
std::vector<ByteRange> nodes_with_ids(const xml::Document& doc, std::span<const std::string> ids) {
    std::vector<ByteRange> out;
    if (ids.empty()) return out;
    // The set holds views into ids, which outlives it.
    const std::unordered_set<std::string_view> wanted(ids.begin(), ids.end());
    for (const auto& node : doc.nodes()) {
        if (!node.is_element()) continue;
        const auto* id = node.id();
        if (id != nullptr && wanted.contains(id->value)) out.push_back(node.range);
    }
    return out;
}

std::expected<std::string, std::string> strip_elements_by_id(std::string_view svg, std::span<const std::string> ids) {
    const auto doc = xml::parse(svg);
    if (!doc) return std::unexpected(fmt::format("Failed to parse SVG: {}", doc.error()));

    // An element inside one already removed goes with it.
    std::vector<TextEdit> removals;
    // An empty replacement deletes the range. With a group and its child both listed, apply_edits
    // makes the group's cut and skips the child's. With no ids the source comes back unchanged,
    // provided it parses.
    for (const ByteRange& range : nodes_with_ids(*doc, ids)) removals.push_back({range, {}});
    return apply_edits(svg, std::move(removals));
}

}  // namespace horavelle_core::svg::processor
