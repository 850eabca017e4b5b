// Groups that librsvg may draw through intermediate surfaces.

#include "isolation.hpp"

#include "reach.hpp"
#include "style.hpp"

#include <algorithm>

namespace horavelle_core::svg::raster::detail {

namespace xml = horavelle_platform::xml;

namespace {

// Properties under which librsvg may draw an element, or what it refers to,
// on an intermediate surface.
constexpr std::string_view ISOLATING[] = {"opacity", "filter", "mask", "clip-path", "mix-blend-mode", "isolation",
                                          "marker", "marker-start", "marker-mid", "marker-end"};

bool isolating(std::string_view property) { return std::ranges::find(ISOLATING, property) != std::end(ISOLATING); }

}  // namespace

bool may_isolate(const SvgTree::Impl& impl, xml::NodeId group) {
    if (impl.has_stylesheet) return true;
    const xml::Document& doc = impl.document;
    return !each_drawn_element(impl, group, [&doc](xml::NodeId id) {
        const xml::Node& node = doc.node(id);
        if (std::ranges::any_of(ISOLATING, [&node](std::string_view name) { return node.attribute(name) != nullptr; })) {
            return false;
        }
        const auto style = node.attribute_value("style");
        return !style || std::ranges::none_of(style_declarations(*style),
                                             [](const Declaration& d) { return isolating(d.name); });
    });
}

}  // namespace horavelle_core::svg::raster::detail
