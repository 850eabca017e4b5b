// Text too large for librsvg's text layout.

#include "screening.hpp"

#include "text_content.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

namespace horavelle_core::svg::raster::detail {

namespace xml = horavelle_platform::xml;

namespace {

bool lays_out_text(const xml::Node& node, bool inside_text) {
    if (!node.is_element() || !in_svg_namespace(node)) return false;
    const std::string_view name = node.local_name;
    return name == "text" || name == "tspan" || name == "tref" || name == "textPath" || (name == "a" && inside_text);
}

// The elements outside `cuts` that lay out text, in document order.
std::vector<xml::NodeId> text_elements(const xml::Document& document, std::span<const xml::ByteRange> cuts) {
    const std::vector<bool> given = elements_given(document, cuts);
    std::vector<xml::NodeId> elements;
    std::vector<bool> inside_text(document.size(), false);
    for (xml::NodeId id = 0; id < document.size(); ++id) {
        const xml::Node& node = document.node(id);
        if (node.parent != xml::no_node) {
            const xml::Node& parent = document.node(node.parent);
            inside_text[id] = inside_text[node.parent] || (parent.local_name == "text" && in_svg_namespace(parent));
        }
        if (given[id] && lays_out_text(node, inside_text[id])) elements.push_back(id);
    }
    return elements;
}

// The first of `elements` whose font size bound passes MAX_TEXT_FONT_SIZE.
std::expected<void, std::string> screen_sizes(const xml::Document& document, std::string_view source,
                                              std::span<const xml::NodeId> elements, std::span<const double> bounds) {
    for (const xml::NodeId id : elements) {
        if (bounds[id] <= MAX_TEXT_FONT_SIZE) continue;
        const std::string size = std::isfinite(bounds[id]) ? fmt::format("{:g}", bounds[id]) : "without bound";
        return std::unexpected(
            fmt::format("{} has text too large to lay out (font size {})", element_label(document, source, id), size));
    }
    return {};
}

}  // namespace

std::expected<void, std::string> screen_document_text(const xml::Document& document, std::string_view source,
                                                      const FontSizeScope& scope) {
    return screen_sizes(document, source, text_elements(document, scope.cuts),
                        font_size_bounds(document, source, scope));
}

DrawingText drawing_text(const SvgTree::Impl& impl) {
    DrawingText text{StyleSheets::of(impl.document, impl.source, impl.cuts), {}, text_elements(impl.document, impl.cuts)};
    text.font_sizes = font_size_bounds(impl.document, text.sheets, {DEFAULT_FONT_SIZE, impl.cuts});
    return text;
}

std::expected<void, std::string> screen_text(const SvgTree::Impl& impl, const DrawingText& text) {
    return screen_sizes(impl.document, impl.source, text.text_elements, text.font_sizes);
}

NestedDocumentCheck nested_text_check(const SvgTree::Impl& impl, const DrawingText& text) {
    return [&impl, &text](const NestedDocument& nested) -> std::expected<void, std::string> {
        FontSizeScope scope;
        if (nested.in_place) {
            // Any of its elements may be the one drawn, with what the element
            // that brings it in passes on; through another nested document
            // that is not known here, so it has no bound.
            scope.any_element_inherits = true;
            scope.inherited = nested.drawing_element != xml::no_node ? text.font_sizes[nested.drawing_element]
                                                                     : std::numeric_limits<double>::infinity();
        }
        auto checked = screen_document_text(nested.document, nested.text, scope);
        if (!checked) return std::unexpected(fmt::format("{} brings in a document: {}", nested.origin, checked.error()));
        return {};
    };
}

std::expected<void, std::string> screen_text_scale(const SvgTree::Impl& impl, const DrawingText& text) {
    // A drawing without text (most are) has no scales to measure.
    if (text.text_elements.empty()) return {};
    const xml::Document& document = impl.document;
    const std::vector<double>& sizes = text.font_sizes;
    const std::vector<double> scales = scale_bounds(document, text.sheets, sizes, impl.cuts);
    // Pixels per user unit of the root: its viewBox onto the drawing, then
    // the drawing onto MAX_RENDER_SIDE pixels along its smaller side.
    const double largest = std::max(std::fabs(impl.canvas.scale_x), std::fabs(impl.canvas.scale_y)) *
                           double(MAX_RENDER_SIDE) / std::min(double(impl.width), double(impl.height));
    for (const xml::NodeId id : text.text_elements) {
        if (sizes[id] == 0) continue;
        const double device = sizes[id] * scales[id] * largest;
        if (device <= MAX_TEXT_DEVICE_SIZE) continue;
        const std::string size = std::isfinite(device) ? fmt::format("{:g}", device) : "without bound";
        return std::unexpected(fmt::format("{} has text too large to lay out (font size {} pixels at the largest scale)",
                                           element_label(document, impl.source, id), size));
    }
    return {};
}

}  // namespace horavelle_core::svg::raster::detail
