// Text too large for librsvg's text layout.

#include "screening.hpp"

#include <fmt/format.h>

#include <cmath>
#include <vector>

namespace horavelle_core::svg::raster::detail {

namespace xml = horavelle_platform::xml;

namespace {

bool lays_out_text(const xml::Node& node, bool inside_text) {
    if (!node.is_element() || !in_svg_namespace(node)) return false;
    const std::string_view name = node.local_name;
    return name == "text" || name == "tspan" || name == "tref" || name == "textPath" || (name == "a" && inside_text);
}

}  // namespace

std::expected<void, std::string> screen_document_text(const xml::Document& document, std::string_view source,
                                                      const FontSizeScope& scope) {
    const std::vector<double> bounds = font_size_bounds(document, source, scope);
    std::vector<bool> inside_text(document.size(), false);
    for (xml::NodeId id = 0; id < document.size(); ++id) {
        const xml::Node& node = document.node(id);
        if (node.parent != xml::no_node) {
            const xml::Node& parent = document.node(node.parent);
            inside_text[id] = inside_text[node.parent] ||
                              (parent.local_name == "text" && in_svg_namespace(parent));
        }
        if (!lays_out_text(node, inside_text[id]) || bounds[id] <= MAX_TEXT_FONT_SIZE) continue;
        const std::string size = std::isfinite(bounds[id]) ? fmt::format("{:g}", bounds[id]) : "without bound";
        return std::unexpected(
            fmt::format("{} has text too large to lay out (font size {})", element_label(document, source, id), size));
    }
    return {};
}

std::expected<void, std::string> screen_text(const SvgTree::Impl& impl) {
    return screen_document_text(impl.document, impl.source, {DEFAULT_FONT_SIZE, impl.cuts});
}

}  // namespace horavelle_core::svg::raster::detail
