// Filter regions: the area a filter may paint, from its <filter> element.

#include "filter_region.hpp"

#include "style.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace horavelle_core::svg::raster::detail {

namespace xml = horavelle_platform::xml;

namespace {

// A number with an optional unit; percentages come back divided by 100 with
// `percent` set. Other units count as user units.
struct Number {
    double value = 0;
    bool percent = false;
};

// from_chars takes a leading minus but no plus, so a plus is removed first. "10%" gives 0.1 with
// `percent` set, and "5px" gives 5 without it. Text with no number at its start, or one out of a
// double's range, gives none, and the caller then falls back to its default.
std::optional<Number> parse_number(std::string_view text) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    const std::string_view unit = trim(std::string_view(end, text.data() + text.size() - end));
    if (unit == "%") return Number{value / 100.0, true};
    return Number{value, false};
}

// The filter values an element gives: its attribute and its style declarations.
std::vector<std::string_view> filter_values(const xml::Node& node) {
    // The attribute and the style declarations are all collected, without working out which one
    // wins the cascade. An extra value can only make the reach larger.
    std::vector<std::string_view> values;
    if (const auto value = node.attribute_value("filter")) values.push_back(*value);
    if (const auto style = node.attribute_value("style")) {
        for (const Declaration& declaration : style_declarations(*style)) {
            if (declaration.name == "filter") values.push_back(declaration.value);
        }
    }
    return values;
}

void add_default(FilterReach& reach) {
    // The default filter region: 10 % of the box on every side.
    reach.any = true;
    // The reach is merged by maximum, so several filters in one group leave the largest reach on
    // each side, whatever order they are met in.
    reach.left = std::max(reach.left, 0.1);
    reach.top = std::max(reach.top, 0.1);
    reach.right = std::max(reach.right, 0.1);
    reach.bottom = std::max(reach.bottom, 0.1);
}

void add_filter_element(const SvgTree::Impl& impl, const xml::Node& filter, FilterReach& reach) {
    reach.any = true;
    // A missing or unreadable attribute falls back to a fraction marked as a percentage. That way
    // the same default works for both kinds of units: in a drawing 200 wide, userSpaceOnUse turns
    // x = -0.1 into -20 and width = 1.2 into 240.
    auto read = [&](std::string_view name, double fallback) {
        const auto value = filter.attribute_value(name);
        const auto number = value ? parse_number(*value) : std::nullopt;
        return number ? *number : Number{fallback, true};
    };
    const Number x = read("x", -0.1), y = read("y", -0.1), w = read("width", 1.2), h = read("height", 1.2);
    // The attribute has to match exactly. A missing or different filterUnits takes the
    // objectBoundingBox path below.
    if (filter.attribute_value("filterUnits") == std::optional<std::string_view>("userSpaceOnUse")) {
        auto user = [](const Number& n, double extent) { return n.percent ? n.value * extent : n.value; };
        const Box region{user(x, impl.width), user(y, impl.height), user(w, impl.width), user(h, impl.height)};
        if (region.has_area()) reach.user_regions.push_back(region);
        return;
    }
    // objectBoundingBox: fractions of the box whatever the writing.
    reach.left = std::max(reach.left, -x.value);
    // What counts is the distance past the box's edge: y = -0.5 with height = 2 reaches 0.5 above
    // and -0.5 + 2 - 1 = 0.5 below. A region that starts inside the box gives a negative reach,
    // which the maximum discards.
    reach.top = std::max(reach.top, -y.value);
    reach.right = std::max(reach.right, x.value + w.value - 1.0);
    reach.bottom = std::max(reach.bottom, y.value + h.value - 1.0);
}

bool is_filter_element(const xml::Node& node) {
    return node.is_element() && node.local_name == "filter" && in_svg_namespace(node);
}

}  // namespace

FilterReach filter_reach(const SvgTree::Impl& impl, xml::NodeId group) {
    const xml::Document& doc = impl.document;
    FilterReach reach;
    const xml::NodeId end = doc.node(group).subtree_end;
    // The walk starts at the group itself and relies on its descendants having the consecutive ids
    // up to subtree_end.
    for (xml::NodeId i = group; i < end; ++i) {
        const xml::Node& node = doc.node(i);
        if (!node.is_element()) continue;
        for (std::string_view value : filter_values(node)) {
            value = trim(value);
            if (value.empty() || value == "none") continue;
            const auto ids = url_ids(value);
            const xml::NodeId target = ids.empty() ? xml::no_node : impl.find(ids.front());
            if (target != xml::no_node && is_filter_element(doc.node(target))) {
                add_filter_element(impl, doc.node(target), reach);
            } else {
                add_default(reach);  // a filter function, or a reference that draws nothing
            }
        }
    }
    if (impl.has_stylesheet) {
        // A style sheet may give the group a filter by any selector: allow for
        // every filter the drawing defines.
        bool mentions_filter = false;
        // The style sheet is not parsed: the word "filter" anywhere in the text of a style element
        // is enough. Without it, the reach found in the group stands as it is.
        for (const xml::Node& node : doc.nodes()) {
            if (node.is_text() && node.parent != xml::no_node && doc.node(node.parent).local_name == "style" &&
                node.text.find("filter") != std::string::npos) {
                mentions_filter = true;
                break;
            }
        }
        if (mentions_filter) {
            add_default(reach);
            for (const xml::Node& node : doc.nodes()) {
                if (is_filter_element(node) && !impl.is_cut(node.range.start)) add_filter_element(impl, node, reach);
            }
        }
    }
    return reach;
}

// The box starts as the ink and only grows. With ink and geometry both at x = 100 and 200 wide, a
// reach of 0.1 on each side moves the left edge to 80 and the right edge to 320.
Box grow_by_filters(const Box& ink, const Box& geometry, const FilterReach& reach) {
    if (!reach.any) return ink;
    double left = ink.x, top = ink.y, right = ink.x + ink.width, bottom = ink.y + ink.height;
    auto include = [&](double l, double t, double r, double b) {
        // A rectangle with even one side that is infinite or not a number is left out whole, so it
        // cannot spoil the edges gathered so far.
        if (!std::isfinite(l) || !std::isfinite(t) || !std::isfinite(r) || !std::isfinite(b)) return;
        left = std::min(left, l);
        top = std::min(top, t);
        right = std::max(right, r);
        bottom = std::max(bottom, b);
    };
    // The fractions refer to the geometry box. The ink stands in for it when the geometry has no
    // area, since a fraction of a zero width or height would add nothing.
    const Box& base = geometry.has_area() ? geometry : ink;
    include(base.x - reach.left * base.width, base.y - reach.top * base.height,
            base.x + base.width * (1.0 + reach.right), base.y + base.height * (1.0 + reach.bottom));
    for (const Box& region : reach.user_regions) include(region.x, region.y, region.x + region.width, region.y + region.height);
    return {left, top, right - left, bottom - top};
}

}  // namespace horavelle_core::svg::raster::detail
