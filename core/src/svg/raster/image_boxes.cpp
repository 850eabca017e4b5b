// Boxes of images placed by their own transform.

#include "image_boxes.hpp"

#include "reach.hpp"
#include "style.hpp"
#include "switch.hpp"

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

// The start tag of a group around `image` that carries `attributes`. The
// group declares the image's namespace under the image's prefix itself, so
// that it is in that namespace wherever the image declares it.
std::string wrapper_start(const xml::Node& image, std::string_view attributes) {
    const std::string declaration =
        image.prefix.empty() ? fmt::format(R"(xmlns="{}")", escaped_attribute(image.namespace_uri))
                             : fmt::format(R"(xmlns:{}="{}")", image.prefix, escaped_attribute(image.namespace_uri));
    return fmt::format("<{} {} {}>", qualified_name(image, "g"), declaration, attributes);
}

}  // namespace

// Every attribute value is taken decoded and written back escaped, so that
// the copy is well-formed whatever references the text uses.
ImageEdits image_edits(const SvgTree::Impl& impl, xml::NodeId group, std::string_view declarations) {
    const xml::Document& doc = impl.document;
    ImageEdits result;
    for (const xml::NodeId id : images_drawn_by(impl, group)) {
        const xml::Node& image = doc.node(id);
        if (impl.has_stylesheet) result.boxes_hold_images = false;
        const xml::Attribute* transform = image.attribute("transform");
        const xml::Attribute* style = image.attribute("style");
        std::vector<Declaration> declared;
        if (style) {
            for (const Declaration& declaration : style_declarations(style->value)) {
                if (declaration.name == "transform") declared.push_back(declaration);
            }
        }
        if (!transform && declared.empty()) continue;
        if (image.parent != xml::no_node && is_switch(doc.node(image.parent))) {
            result.boxes_hold_images = false;
            continue;
        }

        // librsvg takes the attribute over the property.
        std::string moved =
            transform ? fmt::format(R"(transform="{}")", escaped_attribute(transform->value))
                      : fmt::format(R"(style="transform:{}")",
                                    escaped_attribute(declared_value(style->value, "transform").value_or("")));
        const xml::Attribute* own_id = image.id();
        if (own_id) moved += fmt::format(R"( id="{}")", escaped_attribute(own_id->value));
        result.edits.push_back({{image.range.start, image.range.start}, wrapper_start(image, moved)});
        if (transform) result.edits.push_back({transform->range, {}});
        if (own_id) result.edits.push_back({own_id->range, {}});
        if (!declared.empty()) {
            // The style without its transform declarations.
            std::string kept;
            std::size_t at = 0;
            for (const Declaration& declaration : declared) {
                kept.append(style->value, at, declaration.range.start - at);
                at = declaration.range.end;
            }
            kept.append(style->value, at);
            if (!declarations.empty()) kept = declared_last(kept, declarations);
            result.edits.push_back({style->value_range, escaped_attribute(kept)});
            result.restyled.push_back(id);
        }
        result.edits.push_back({{image.range.end, image.range.end}, fmt::format("</{}>", qualified_name(image, "g"))});
    }
    return result;
}

}  // namespace horavelle_core::svg::raster::detail
