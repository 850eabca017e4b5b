// Parsing a drawing: metadata blocks cut out, the drawing's size, fonts on need.

#include "internal.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace horavelle_core::svg::raster {

namespace xml = horavelle_platform::xml;

namespace {

bool is_svg_element(const xml::Node& node, std::string_view local_name) {
    return node.is_element() && node.local_name == local_name &&
           (node.namespace_uri.empty() || node.namespace_uri == xml::svg_namespace);
}

// A length of the root element in pixels, when it does not depend on a viewport.
std::optional<double> absolute_pixels(const RsvgLength& length) {
    switch (length.unit) {
        case RSVG_UNIT_PX: return length.length;
        case RSVG_UNIT_IN: return length.length * 96.0;
        case RSVG_UNIT_CM: return length.length * 96.0 / 2.54;
        case RSVG_UNIT_MM: return length.length * 96.0 / 25.4;
        case RSVG_UNIT_PT: return length.length * 96.0 / 72.0;
        case RSVG_UNIT_PC: return length.length * 96.0 / 6.0;
        case RSVG_UNIT_EM: return length.length * 12.0;  // the default font size
        case RSVG_UNIT_EX: return length.length * 6.0;
        default: return std::nullopt;
    }
}

struct DrawingSize {
    double width = 100;
    double height = 100;
    bool has_view_box = false;
    bool has_absolute_size = false;  // both width and height in absolute units
};

// Absolute width and height; else what the viewBox gives for the missing ones;
// else 100 x 100 for each side still unknown.
DrawingSize drawing_size(RsvgHandle* handle) {
    gboolean has_width = FALSE, has_height = FALSE, has_view_box = FALSE;
    RsvgLength width{}, height{};
    RsvgRectangle view_box{};
    rsvg_handle_get_intrinsic_dimensions(handle, &has_width, &width, &has_height, &height, &has_view_box, &view_box);
    const auto w = has_width ? absolute_pixels(width) : std::nullopt;
    const auto h = has_height ? absolute_pixels(height) : std::nullopt;
    const bool box = has_view_box && view_box.width > 0 && view_box.height > 0;
    DrawingSize size;
    size.has_view_box = box;
    // Font-relative units are converted here with the default font size;
    // librsvg might see them otherwise, so such a drawing gets its size written out.
    auto fixed_unit = [](const RsvgLength& l) { return l.unit != RSVG_UNIT_EM && l.unit != RSVG_UNIT_EX; };
    size.has_absolute_size = w && h && fixed_unit(width) && fixed_unit(height);
    if (w && h) {
        size.width = *w;
        size.height = *h;
    } else if (box) {
        if (w) {
            size.width = *w;
            size.height = *w * view_box.height / view_box.width;
        } else if (h) {
            size.width = *h * view_box.width / view_box.height;
            size.height = *h;
        } else {
            size.width = view_box.width;
            size.height = view_box.height;
        }
    } else {
        if (w) size.width = *w;
        if (h) size.height = *h;
    }
    return size;
}

bool holds_text(std::string_view text) {
    return text.find("<text") != std::string_view::npos || text.find("<tspan") != std::string_view::npos;
}

std::expected<SvgTree, std::string> parse(std::string_view text, bool allow_fonts) {
    if (allow_fonts && holds_text(text)) font_database();

    auto impl = std::make_unique<SvgTree::Impl>();
    impl->source = std::string(text);
    auto document = xml::parse(impl->source);
    if (!document) return std::unexpected(document.error());
    impl->document = std::move(*document);
    const xml::Document& doc = impl->document;

    // librsvg gives ids to every element, so the face's own metadata (whose
    // elements reuse the drawing's ids) is cut out of what it sees.
    for (xml::NodeId i = 1; i < doc.size();) {
        const xml::Node& node = doc.node(i);
        if (node.is_element() && (node.local_name == "metadata" || node.local_name == "horavelle")) {
            impl->cuts.push_back(node.range);
            impl->base_edits.push_back({node.range, {}});
            i = node.subtree_end;
            continue;
        }
        if (is_svg_element(node, "style")) impl->has_stylesheet = true;
        ++i;
    }

    auto handle = detail::load_handle(detail::apply_edits(impl->source, impl->base_edits));
    if (!handle) return std::unexpected(handle.error());
    const DrawingSize size = drawing_size(handle->get());
    impl->width = static_cast<float>(size.width);
    impl->height = static_cast<float>(size.height);
    if (!(impl->width > 0) || !(impl->height > 0) || !std::isfinite(impl->width) || !std::isfinite(impl->height)) {
        return std::unexpected(std::string("SVG has an invalid size"));
    }

    // Every drawing gets a viewBox, so that a viewport in pixels scales it
    // (without one librsvg draws it at its own size whatever the viewport),
    // and a width and height of its size times the work scale, the units in
    // which librsvg gives boxes.
    impl->work_scale = detail::work_scale_for(impl->width, impl->height);
    const xml::Node& root = doc.root();
    const std::size_t name_end =
        root.start_tag.start + 1 + root.local_name.size() + (root.prefix.empty() ? 0 : root.prefix.size() + 1);
    auto set_attribute = [&](std::string_view name, std::string value) {
        if (const xml::Attribute* attribute = root.attribute(name)) {
            impl->base_edits.push_back({attribute->value_range, std::move(value)});
        } else {
            impl->base_edits.push_back({{name_end, name_end}, fmt::format(" {}=\"{}\"", name, value)});
        }
    };
    if (!size.has_view_box) set_attribute("viewBox", fmt::format("0 0 {} {}", double(impl->width), double(impl->height)));
    if (impl->work_scale != 1.0 || !size.has_absolute_size) {
        set_attribute("width", fmt::format("{}", double(impl->width) * impl->work_scale));
        set_attribute("height", fmt::format("{}", double(impl->height) * impl->work_scale));
    }
    if (impl->base_edits.size() > impl->cuts.size()) {
        handle = detail::load_handle(detail::apply_edits(impl->source, impl->base_edits));
        if (!handle) return std::unexpected(handle.error());
    }
    impl->handle = std::move(*handle);
    return SvgTree(std::move(impl));
}

}  // namespace

bool SvgTree::Impl::is_cut(std::size_t offset) const {
    auto it = std::upper_bound(cuts.begin(), cuts.end(), offset,
                               [](std::size_t value, const xml::ByteRange& range) { return value < range.start; });
    if (it == cuts.begin()) return false;
    --it;
    return offset >= it->start && offset < it->end;
}

xml::NodeId SvgTree::Impl::find(std::string_view id) const {
    xml::NodeId first = document.find_by_id(id);
    if (first == xml::no_node || !is_cut(document.node(first).range.start)) return first;
    for (xml::NodeId i = first + 1; i < document.size(); ++i) {
        const xml::Node& node = document.node(i);
        if (!node.is_element() || is_cut(node.range.start)) continue;
        if (const xml::Attribute* attribute = node.id(); attribute && attribute->value == id) return i;
    }
    return xml::no_node;
}

SvgTree::SvgTree(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SvgTree::SvgTree(SvgTree&&) noexcept = default;
SvgTree& SvgTree::operator=(SvgTree&&) noexcept = default;
SvgTree::~SvgTree() = default;

float SvgTree::width() const { return impl_->width; }
float SvgTree::height() const { return impl_->height; }
bool SvgTree::has_node(std::string_view id) const { return impl_->find(id) != xml::no_node; }

std::expected<SvgTree, std::string> parse_svg_tree(std::string_view svg_text) { return parse(svg_text, true); }

std::expected<SvgTree, std::string> parse_svg_tree_without_fonts(std::string_view svg_text) {
    return parse(svg_text, false);
}

}  // namespace horavelle_core::svg::raster
