// What in a group resolves against the size of the viewport it is drawn in.

#include "viewport_dependence.hpp"

#include "style.hpp"

#include <algorithm>
#include <vector>

namespace horavelle_core::svg::raster::detail {

namespace xml = horavelle_platform::xml;

namespace {

bool lacks_any(const xml::Node& node, std::initializer_list<std::string_view> names) {
    for (const std::string_view name : names) {
        if (!node.attribute(name)) return true;
    }
    return false;
}

// Whether the element's missing lengths default to percentages of the
// viewport. A gradient that leaves its units to the one it refers to is taken
// to be in user space.
bool defaults_to_viewport(const xml::Node& node) {
    const auto units = [&node](std::string_view name) {
        const auto value = node.attribute_value(name);
        if (value) return *value == "userSpaceOnUse";
        return name == "gradientUnits" && node.href() != nullptr;
    };
    const std::string_view kind = node.local_name;
    if (kind == "svg") return true;
    if (kind == "linearGradient") return units("gradientUnits") && lacks_any(node, {"x2"});
    if (kind == "radialGradient") return units("gradientUnits") && lacks_any(node, {"cx", "cy", "r"});
    if (kind == "mask") return units("maskUnits") && lacks_any(node, {"x", "y", "width", "height"});
    if (kind == "filter") return units("filterUnits") && lacks_any(node, {"x", "y", "width", "height"});
    return false;
}

// Properties whose percentages are of something else than the viewport: the
// font size, the line height, or the whole of a fraction. Drawing editors
// write line-height:125% on every shape that was once text.
bool percent_of_something_else(std::string_view name) {
    // Vendor properties (-inkscape-...) are not drawn at all.
    if (name.starts_with('-')) return true;
    for (const std::string_view other : {"offset", "opacity", "fill-opacity", "stroke-opacity", "stop-opacity",
                                         "flood-opacity", "font", "font-size", "font-stretch", "line-height",
                                         "baseline-shift"}) {
        if (name == other) return true;
    }
    return false;
}

// Whether an attribute may give a length in percent of the viewport: in its
// value or, for a style attribute, in one of its declarations. Attributes in
// other namespaces (an editor's own) are not drawn.
bool percent_of_viewport(const xml::Attribute& attribute) {
    if (!attribute.namespace_uri.empty() || attribute.value.find('%') == std::string::npos) return false;
    const std::string_view name = attribute.local_name;
    if (name == "id" || name == "href") return false;  // a data URL's escapes are no lengths
    if (name != "style") return !percent_of_something_else(name);
    return std::ranges::any_of(style_declarations(attribute.value), [](const Declaration& declaration) {
        return declaration.value.find('%') != std::string_view::npos && !percent_of_something_else(declaration.name);
    });
}

}  // namespace

bool depends_on_viewport(const SvgTree::Impl& impl, xml::NodeId group) {
    if (impl.has_stylesheet) return true;
    const xml::Document& doc = impl.document;
    // Ancestors pass on what they inherit and a nested viewport of their own;
    // the root's size and viewBox are what a copy replaces.
    for (const xml::NodeId a : doc.ancestors(group)) {
        const xml::Node& ancestor = doc.node(a);
        if (a != doc.root_id() && ancestor.local_name == "svg") return true;
        for (const xml::Attribute& attribute : ancestor.attributes) {
            const std::string_view name = attribute.local_name;
            if (a == doc.root_id() && (name == "x" || name == "y" || name == "width" || name == "height")) continue;
            if (percent_of_viewport(attribute)) return true;
        }
    }
    // Each node is looked at once: a subtree met again was looked at whole.
    std::vector<bool> seen(doc.size(), false);
    std::vector<xml::NodeId> pending{group};
    std::vector<std::string_view> targets;
    while (!pending.empty()) {
        const xml::NodeId top = pending.back();
        pending.pop_back();
        for (xml::NodeId i = top, end = doc.node(top).subtree_end; i < end; ++i) {
            const xml::Node& node = doc.node(i);
            if (seen[i]) {
                i = node.subtree_end - 1;
                continue;
            }
            seen[i] = true;
            if (!node.is_element() || !in_svg_namespace(node)) continue;
            if (defaults_to_viewport(node)) return true;
            targets.clear();
            for (const xml::Attribute& attribute : node.attributes) {
                if (percent_of_viewport(attribute)) return true;
                const std::string_view value = attribute.value;
                if (attribute.local_name == "href") {
                    if (value.starts_with('#')) targets.push_back(value.substr(1));
                    continue;
                }
                for (const std::string_view id : url_ids(value)) targets.push_back(id);
            }
            for (const std::string_view id : targets) {
                const xml::NodeId target = impl.find(id);
                if (target == xml::no_node) continue;
                // A symbol or svg placed by a use takes the viewport's size
                // where the use gives none.
                const std::string_view kind = doc.node(target).local_name;
                if (node.local_name == "use" && (kind == "symbol" || kind == "svg")) return true;
                if (!seen[target]) pending.push_back(target);
            }
        }
    }
    return false;
}

}  // namespace horavelle_core::svg::raster::detail
