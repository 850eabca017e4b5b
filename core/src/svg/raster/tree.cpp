// Parsing a drawing: metadata blocks cut out, the drawing's size, fonts on need.

#include "empty_spans.hpp"
#include "internal.hpp"
#include "missing_glyphs.hpp"
#include "screening.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>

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
    RsvgRectangle view_box{};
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
    size.view_box = view_box;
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

// How the root's viewBox lands on the drawing's canvas of width x height units.
SvgTree::Impl::CanvasMap canvas_map(const xml::Node& root, const DrawingSize& size, double width, double height) {
    if (!size.has_view_box) return {};
    const RsvgRectangle& box = size.view_box;
    double align_x = 0.5, align_y = 0.5;
    bool none = false, slice = false;
    if (const auto value = root.attribute_value("preserveAspectRatio")) {
        std::string_view rest = *value;
        auto next_word = [&rest]() {
            const auto start = rest.find_first_not_of(" \t\r\n,");
            if (start == std::string_view::npos) return std::string_view{};
            rest.remove_prefix(start);
            const auto end = std::min(rest.find_first_of(" \t\r\n,"), rest.size());
            const std::string_view word = rest.substr(0, end);
            rest.remove_prefix(end);
            return word;
        };
        std::string_view word = next_word();
        if (word == "defer") word = next_word();
        if (word == "none") {
            none = true;
        } else if (word.size() == 8 && word[0] == 'x' && word[4] == 'Y') {
            auto align = [](std::string_view part) { return part == "Min" ? 0.0 : part == "Max" ? 1.0 : 0.5; };
            align_x = align(word.substr(1, 3));
            align_y = align(word.substr(5, 3));
        }
        slice = next_word() == "slice";
    }
    SvgTree::Impl::CanvasMap map;
    if (none) {
        map.scale_x = width / box.width;
        map.scale_y = height / box.height;
    } else {
        const double sx = width / box.width, sy = height / box.height;
        map.scale_x = map.scale_y = slice ? std::max(sx, sy) : std::min(sx, sy);
    }
    map.offset_x = -box.x * map.scale_x + align_x * (width - box.width * map.scale_x);
    map.offset_y = -box.y * map.scale_y + align_y * (height - box.height * map.scale_y);
    return map;
}

}  // namespace

bool detail::matches_english(std::string_view list) {
    while (!list.empty()) {
        const auto comma = list.find(',');
        std::string_view tag = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        tag = detail::trim(tag);
        if (tag.size() < 2 || (tag[0] | 0x20) != 'e' || (tag[1] | 0x20) != 'n') continue;
        if (tag.size() == 2 || tag[2] == '-') return true;
    }
    return false;
}

namespace {

bool holds_text(std::string_view text) {
    return text.find("<text") != std::string_view::npos || text.find("<tspan") != std::string_view::npos;
}

std::expected<SvgTree, std::string> parse(std::string_view text) {
    // Text layout takes its fonts from the configuration current when a
    // thread first lays text out, so the font set-up comes before any text
    // is parsed, whatever the text is parsed for.
    if (holds_text(text)) font_database();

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
        if (node.is_element()) {
            if (const xml::Attribute* language = node.attribute("systemLanguage")) {
                // librsvg would match the process's locale; faces see "en" whatever it is.
                impl->base_edits.push_back(
                    {language->range, detail::matches_english(language->value) ? "" : R"(systemLanguage="")"});
            }
        }
        ++i;
    }

    // Before librsvg reads anything: what it would decode or lay out past
    // what it can hold refuses the drawing.
    const detail::DrawingText drawing_text = detail::drawing_text(*impl);
    if (auto screened = detail::screen_images(*impl, detail::nested_text_check(*impl, drawing_text)); !screened) {
        return std::unexpected(std::move(screened.error()));
    }
    if (auto screened = detail::screen_text(*impl, drawing_text); !screened) {
        return std::unexpected(std::move(screened.error()));
    }
    // Character data it would lay out empty is given a zero-width space, and
    // characters no font has are replaced. Without a text element librsvg
    // lays out no character data.
    if (!drawing_text.text_elements.empty()) {
        font_database();  // for text whose elements are written with a prefix too
        std::ranges::move(detail::empty_span_edits(doc, impl->cuts), std::back_inserter(impl->base_edits));
        std::ranges::move(detail::missing_glyph_edits(doc, impl->cuts, detail::any_font_covers),
                          std::back_inserter(impl->base_edits));
    }
    impl->content_edits = impl->base_edits;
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
    const std::size_t loaded_edits = impl->base_edits.size();
    auto set_attribute = [&](std::string_view name, std::string value) {
        auto edit = impl->root_attribute_edit(name, std::move(value));
        impl->base_edits.push_back(std::move(edit));
    };
    if (!size.has_view_box) set_attribute("viewBox", fmt::format("0 0 {} {}", double(impl->width), double(impl->height)));
    if (impl->work_scale != 1.0 || !size.has_absolute_size) {
        set_attribute("width", fmt::format("{}", double(impl->width) * impl->work_scale));
        set_attribute("height", fmt::format("{}", double(impl->height) * impl->work_scale));
    }
    impl->canvas = canvas_map(doc.root(), size, impl->width, impl->height);
    if (auto screened = detail::screen_text_scale(*impl, drawing_text); !screened) {
        return std::unexpected(std::move(screened.error()));
    }
    if (impl->base_edits.size() > loaded_edits) {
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

detail::Edit SvgTree::Impl::root_attribute_edit(std::string_view name, std::string value) const {
    const xml::Node& root = document.root();
    if (const xml::Attribute* attribute = root.attribute(name)) return {attribute->value_range, std::move(value)};
    const std::size_t name_end = detail::after_name(root);
    return {{name_end, name_end}, fmt::format(" {}=\"{}\"", name, value)};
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

std::expected<SvgTree, std::string> parse_svg_tree(std::string_view svg_text) { return parse(svg_text); }

}  // namespace horavelle_core::svg::raster
