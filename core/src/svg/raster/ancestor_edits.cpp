// What drawing one group alone changes in the drawing's text.

#include "ancestor_edits.hpp"

#include "style.hpp"
#include "switch.hpp"

namespace horavelle_core::svg::raster::detail {

namespace xml = horavelle_platform::xml;

namespace {

// Declarations that take an ancestor's own effects away while keeping its
// transform: a group drawn alone must not be faded or cut by its parents.
constexpr std::string_view NEUTRAL = "opacity:1!important;clip-path:none!important;mask:none!important;"
                                     "filter:none!important";
// Follows NEUTRAL, which ends without a semicolon, so this text has to bring its own.
constexpr std::string_view NEUTRAL_VIEWPORT = ";overflow:visible!important";

// Only the presence of an attribute is tested, not its value: `opacity="1"` counts too, which at
// worst costs edits that change nothing. The root `svg` is no nested viewport, but its attributes
// count like any other's.
bool may_affect_descendants(const xml::Node& ancestor, bool is_root) {
    if (!is_root && ancestor.local_name == "svg") return true;  // a nested viewport clips
    for (std::string_view name : {"opacity", "clip-path", "mask", "filter", "style", "class"}) {
        if (ancestor.attribute(name)) return true;
    }
    return false;
}

}  // namespace

std::vector<Edit> ancestor_edits(const SvgTree::Impl& impl, xml::NodeId node) {
    const xml::Document& doc = impl.document;
    const std::vector<xml::NodeId> ancestors = doc.ancestors(node);
    // A style sheet can reach an ancestor that carries none of the tested attributes, so having
    // one is reason enough.
    bool needed = impl.has_stylesheet;
    for (xml::NodeId a : ancestors) needed = needed || may_affect_descendants(doc.node(a), a == doc.root_id());
    if (!needed) return {};

    std::vector<Edit> edits;
    // Once one ancestor needs it, all of them are neutralised, those that failed the test
    // included.
    for (xml::NodeId a : ancestors) {
        const xml::Node& ancestor = doc.node(a);
        std::string declarations(NEUTRAL);
        if (ancestor.local_name == "svg") declarations += NEUTRAL_VIEWPORT;
        edits.push_back(declare_last(ancestor, declarations));
    }
    return edits;
}

std::vector<Edit> switch_edits(const SvgTree::Impl& impl, xml::NodeId node) {
    const xml::Document& doc = impl.document;
    std::vector<Edit> edits;
    for (xml::NodeId a : doc.ancestors(node)) {
        const xml::Node& ancestor = doc.node(a);
        if (!is_switch(ancestor)) continue;
        // The length of the name as the tag writes it, prefix and colon included: `svg:switch`
        // gives 6 + 3 + 1 = 10 bytes.
        const std::size_t name_size = ancestor.local_name.size() + (ancestor.prefix.empty() ? 0 : ancestor.prefix.size() + 1);
        const std::size_t open = ancestor.start_tag.start + 1;
        const std::string_view element = ancestor.range.in(impl.source);
        const std::size_t end_tag = element.rfind("</");
        // Skipped before either edit is made, so that a start tag is never renamed without its end
        // tag.
        if (end_tag == std::string_view::npos || end_tag + 2 + name_size > element.size()) continue;
        const std::size_t close = ancestor.range.start + end_tag + 2;
        const std::string name = qualified_name(ancestor, "g");
        edits.push_back({{open, open + name_size}, name});
        edits.push_back({{close, close + name_size}, name});
    }
    return edits;
}

std::vector<Edit> alone_edits(const SvgTree::Impl& impl, xml::NodeId node) {
    std::vector<Edit> edits = ancestor_edits(impl, node);
    // The joined list is not in text order: a switch's end tag comes before the start tag of the
    // next ancestor.
    for (Edit& edit : switch_edits(impl, node)) edits.push_back(std::move(edit));
    return edits;
}

}  // namespace horavelle_core::svg::raster::detail
