// Which child a `switch` shows. A group inside a switch is drawn alone with
// the switch turned into a plain group (librsvg draws nothing of a switch's
// child drawn alone), so a child that the switch passes over must be told
// apart first: the whole drawing shows nothing of it.

#include "switch.hpp"

#include <fmt/format.h>

namespace horavelle_core::svg::raster::detail {

namespace xml = horavelle_platform::xml;

namespace {

// Whether the switch `parent` shows its child `child`: whether it is the
// first of the element children (metadata cut out) that passes the switch's
// tests. librsvg is asked on a small drawing of one pixel for each child up
// to `child`, each carrying only that child's test attributes, so that the
// choice is exactly its own (which features it knows, how it reads empty
// lists), with the languages decided for English as everywhere else.
Drawing<bool> switch_shows(const SvgTree::Impl& impl, xml::NodeId parent, xml::NodeId child) {
    const xml::Document& doc = impl.document;
    std::string children;
    std::uint32_t count = 0;
    for (const xml::NodeId c : doc.node(parent).children) {
        const xml::Node& node = doc.node(c);
        if (!node.is_element() || impl.is_cut(node.range.start)) continue;
        std::string tests;
        for (std::string_view name : {"requiredFeatures", "requiredExtensions"}) {
            if (const auto value = node.attribute_value(name)) tests += fmt::format(R"( {}="{}")", name, escaped_attribute(*value));
        }
        if (const auto language = node.attribute_value("systemLanguage"); language && !matches_english(*language)) {
            tests += R"( systemLanguage="")";
        }
        children += fmt::format(R"(<g{}><rect x="{}" width="1" height="1"/></g>)", tests, count);
        ++count;
        if (c == child) break;
    }
    auto handle = load_handle(fmt::format(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="{0}" height="1" viewBox="0 0 {0} 1"><switch>{1}</switch></svg>)",
        count, children));
    if (!handle) return std::unexpected(Failure::library(fmt::format("librsvg: {}", handle.error())));
    auto pixmap = Pixmap::create(count, 1);
    if (!pixmap) return std::unexpected(Failure::out_of_memory(count, 1));
    {
        CairoCanvas canvas(*pixmap, false);
        if (!canvas.ok()) return std::unexpected(Failure::library(canvas.error()));
        const RsvgRectangle viewport{0.0, 0.0, double(count), 1.0};
        GError* raw_error = nullptr;
        const gboolean ok = rsvg_handle_render_document(handle->get(), canvas.cr(), &viewport, &raw_error);
        const Error error(raw_error);
        if (!ok) return std::unexpected(Failure::library(fmt::format("librsvg: {}", error ? error->message : "failed")));
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        if (pixmap->pixel(i, 0)[3] != 0) return i + 1 == count;
    }
    return false;
}

}  // namespace

Drawing<bool> shown_by_switches(const SvgTree::Impl& impl, xml::NodeId node) {
    const xml::Document& doc = impl.document;
    for (xml::NodeId child = node; doc.node(child).parent != xml::no_node; child = doc.node(child).parent) {
        const xml::NodeId parent = doc.node(child).parent;
        const xml::Node& ancestor = doc.node(parent);
        if (!is_switch(ancestor)) continue;
        const auto shows = switch_shows(impl, parent, child);
        if (!shows || !*shows) return shows;
    }
    return true;
}

}  // namespace horavelle_core::svg::raster::detail
