// Boxes of images placed by their own transform.

#include "image_boxes.hpp"

#include "reach.hpp"
#include "style.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>

namespace horavelle_core::svg::raster::detail {

namespace xml = horavelle_platform::xml;

namespace {

// Every image the group draws, in document order.
std::vector<xml::NodeId> images_drawn_by(const SvgTree::Impl& impl, xml::NodeId group) {
    std::set<xml::NodeId> images;
    each_drawn_element(impl, group, [&](xml::NodeId id) {
        const xml::Node& node = impl.document.node(id);
        if (node.local_name == "image" && in_svg_namespace(node) && !impl.is_cut(node.range.start)) images.insert(id);
        return true;
    });
    return {images.begin(), images.end()};
}

bool is_switch(const xml::Node& node) { return node.local_name == "switch" && in_svg_namespace(node); }

}  // namespace

ImageBoxEdits image_box_edits(const SvgTree::Impl& impl, xml::NodeId group) {
    const xml::Document& doc = impl.document;
    const std::string_view source = impl.source;
    ImageBoxEdits result;
    for (const xml::NodeId id : images_drawn_by(impl, group)) {
        const xml::Node& image = doc.node(id);
        if (impl.has_stylesheet) result.boxes_hold_images = false;
        const xml::Attribute* transform = image.attribute("transform");
        const xml::Attribute* style = image.attribute("style");
        std::vector<Declaration> declared;
        if (style) {
            for (const Declaration& declaration : style_declarations(style->value_range.in(source))) {
                if (declaration.name == "transform") declared.push_back(declaration);
            }
        }
        if (!transform && declared.empty()) continue;
        if (image.parent != xml::no_node && is_switch(doc.node(image.parent))) {
            result.boxes_hold_images = false;
            continue;
        }

        // librsvg takes the attribute over the property.
        std::string moved;
        if (transform) {
            moved = transform->range.in(source);
        } else {
            const std::string_view value = declared_value(style->value_range.in(source), "transform").value_or("");
            const char quote = source[style->value_range.start - 1];
            moved = fmt::format("style={0}transform:{1}{0}", quote, value);
        }
        if (const xml::Attribute* own_id = image.id()) moved += fmt::format(" {}", own_id->range.in(source));
        const std::string g = image.prefix.empty() ? "g" : image.prefix + ":g";
        result.edits.push_back({{image.range.start, image.range.start}, fmt::format("<{} {}>", g, moved)});
        if (transform) result.edits.push_back({transform->range, {}});
        if (const xml::Attribute* own_id = image.id()) result.edits.push_back({own_id->range, {}});
        for (const Declaration& declaration : declared) {
            const std::size_t at = style->value_range.start;
            result.edits.push_back({{at + declaration.range.start, at + declaration.range.end}, {}});
        }
        result.edits.push_back({{image.range.end, image.range.end}, fmt::format("</{}>", g)});
    }
    return result;
}

}  // namespace horavelle_core::svg::raster::detail
