// Upper bounds of the font sizes of a drawing's elements.

#include "font_sizes.hpp"

#include "css_tokens.hpp"
#include "internal.hpp"
#include "style.hpp"
#include "style_sheets.hpp"
#include "text_content.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>

namespace horavelle_core::svg::raster::detail {

namespace xml = horavelle_platform::xml;

namespace {

constexpr double UNBOUNDED = std::numeric_limits<double>::infinity();

// What the values given to an element can make of its font size: at most
// `absolute` user units, or `relative` times its parent's.
struct Reach {
    double absolute = 0;
    double relative = 0;
    // Whether the size may also be the parent's: unless a presentation
    // attribute that librsvg takes sets it, whatever else may override that.
    bool inherits = true;

    void add(const Reach& other) {
        absolute = std::max(absolute, other.absolute);
        relative = std::max(relative, other.relative);
    }
    double of(double parent) const {
        return std::max(absolute, (inherits ? std::max(relative, 1.0) : relative) * parent);
    }
};

// Whether librsvg takes a presentation attribute's font size: one length
// (finite in single precision, in a unit it knows), percentage, number or
// size keyword.
bool sets_font_size(std::string_view value) {
    CssTokenizer tokens(value);
    int count = 0;
    bool taken = false;
    while (const auto token = tokens.next()) {
        if (token->kind == CssKind::white_space) continue;
        if (++count > 1) return false;
        const std::string_view text = token->range.in(value);
        std::string_view unit;
        switch (token->kind) {
        case CssKind::number:
        case CssKind::percentage:
        case CssKind::dimension: {
            const double number = css_number(text, unit);
            const std::string name = ascii_lower(css_decoded(unit));
            const bool known = token->kind != CssKind::dimension || name == "px" || name == "em" || name == "ex" ||
                               name == "in" || name == "cm" || name == "mm" || name == "pt" || name == "pc";
            taken = known && number <= std::numeric_limits<float>::max();
            break;
        }
        case CssKind::ident: {
            const std::string name = ascii_lower(css_decoded(text));
            taken = name == "larger" || name == "smaller" || name == "xx-small" || name == "x-small" ||
                    name == "small" || name == "medium" || name == "large" || name == "x-large" || name == "xx-large";
            break;
        }
        default:
            return false;
        }
    }
    return taken;
}

// What a value of `font-size`, or of the `font` shorthand, can set: every
// number, length, percentage and size keyword in it counts, but in the
// shorthand not the line height after a `/`. Numbers count whatever their
// sign, and units that librsvg does not know set nothing.
Reach value_reach(std::string_view value, bool shorthand) {
    Reach reach;
    CssTokenizer tokens(value);
    bool line_height = false;
    while (const auto token = tokens.next()) {
        const CssKind kind = token->kind;
        if (kind == CssKind::white_space || kind == CssKind::comment) continue;
        const std::string_view text = token->range.in(value);
        const bool skip = line_height;
        line_height = shorthand && kind == CssKind::delim && text == "/";
        if (skip) continue;
        std::string_view rest;
        switch (kind) {
        case CssKind::number:
            reach.absolute = std::max(reach.absolute, css_number(text, rest));
            break;
        case CssKind::percentage:
            reach.relative = std::max(reach.relative, css_number(text, rest) / 100);
            break;
        case CssKind::dimension: {
            const double number = css_number(text, rest);
            const std::string unit = ascii_lower(css_decoded(rest));
            double absolute = 0, relative = 0;
            if (unit == "px") absolute = number;
            else if (unit == "in") absolute = number * 96;
            else if (unit == "cm") absolute = number * 96 / 2.54;
            else if (unit == "mm") absolute = number * 96 / 25.4;
            else if (unit == "pt") absolute = number * 96 / 72;
            else if (unit == "pc") absolute = number * 96 / 6;
            else if (unit == "em") relative = number;
            else if (unit == "ex") relative = number / 2;
            reach.add({absolute, relative});
            break;
        }
        case CssKind::ident: {
            const std::string name = ascii_lower(css_decoded(text));
            if (name == "larger") {
                reach.relative = std::max(reach.relative, 1.2);
            } else if (name == "xx-small" || name == "x-small" || name == "small" || name == "medium" ||
                       name == "large" || name == "x-large" || name == "xx-large") {
                reach.absolute = std::max(reach.absolute, 12 * 1.2 * 1.2 * 1.2 * 96 / 72);  // xx-large
            } else if (name == "initial" || name == "caption" || name == "icon" || name == "menu" ||
                       name == "message-box" || name == "small-caption" || name == "status-bar") {
                reach.absolute = std::max(reach.absolute, DEFAULT_FONT_SIZE);
            }
            // `smaller` stays within what the parent has.
            if (name == "inherit" || name == "unset") reach.relative = std::max(reach.relative, 1.0);
            break;
        }
        default:
            break;
        }
    }
    return reach;
}

Reach declarations_reach(std::span<const Declaration> declarations) {
    Reach reach;
    for (const Declaration& declaration : declarations) {
        if (declaration.name == "font-size") reach.add(value_reach(declaration.value, false));
        if (declaration.name == "font") reach.add(value_reach(declaration.value, true));
    }
    return reach;
}

// What an element's own attributes can set: its presentation attributes and
// its style attribute, in any namespace.
Reach attributes_reach(const xml::Node& element) {
    Reach reach;
    for (const xml::Attribute& attribute : element.attributes) {
        if (attribute.local_name == "font-size") {
            reach.add(value_reach(attribute.value, false));
            if (attribute.namespace_uri.empty() && sets_font_size(attribute.value)) reach.inherits = false;
        }
        if (attribute.local_name == "font") reach.add(value_reach(attribute.value, true));
        if (attribute.local_name == "style") reach.add(declarations_reach(style_declarations(attribute.value)));
    }
    return reach;
}

}  // namespace

std::vector<double> font_size_bounds(const xml::Document& document, std::string_view text,
                                     const FontSizeScope& scope) {
    return font_size_bounds(document, StyleSheets::of(document, text, scope.cuts), scope);
}

std::vector<double> font_size_bounds(const xml::Document& document, const StyleSheets& sheets,
                                     const FontSizeScope& scope) {
    const std::size_t size = document.size();
    std::vector<double> bounds(size, 0.0);
    const std::vector<bool> seen = elements_given(document, scope.cuts);  // an element that librsvg is given
    if (sheets.incomplete()) {
        for (xml::NodeId id = 0; id < size; ++id) bounds[id] = seen[id] ? UNBOUNDED : 0.0;
        return bounds;
    }

    std::vector<Reach> own(size);
    // The ids that uses may draw, each with the elements that carry it (all
    // of them, whichever librsvg takes) and what the uses may pass on.
    constexpr std::size_t NO_ID = static_cast<std::size_t>(-1);
    std::unordered_map<std::string_view, std::size_t> id_numbers;
    std::vector<std::vector<xml::NodeId>> carriers;
    std::vector<std::size_t> id_of(size, NO_ID);
    for (xml::NodeId id = 0; id < size; ++id) {
        if (!seen[id]) continue;
        const xml::Node& node = document.node(id);
        own[id] = attributes_reach(node);
        for (const Declaration* declaration : sheets.declarations_for(node)) {
            own[id].add(declarations_reach({declaration, 1}));
        }
        if (const xml::Attribute* attribute = node.id()) {
            const auto [found, added] = id_numbers.try_emplace(attribute->value, carriers.size());
            if (added) carriers.emplace_back();
            carriers[found->second].push_back(id);
            id_of[id] = found->second;
        }
    }
    std::vector<std::pair<xml::NodeId, std::size_t>> uses;  // (use element, id it draws)
    for (xml::NodeId id = 0; id < size; ++id) {
        const xml::Node& node = document.node(id);
        if (!seen[id] || node.local_name != "use" || !in_svg_namespace(node)) continue;
        for (const std::string_view reference : href_ids(node)) {
            if (const auto found = id_numbers.find(reference); found != id_numbers.end()) {
                uses.emplace_back(id, found->second);
            }
        }
    }

    std::vector<double> from_uses(carriers.size(), 0.0);
    // Bounds of the subtree of `top` in document order, parents first.
    auto walk = [&](xml::NodeId top) {
        for (xml::NodeId id = top; id < document.node(top).subtree_end; ++id) {
            if (!seen[id]) continue;
            const xml::NodeId parent = document.node(id).parent;
            const double floor = parent == xml::no_node || scope.any_element_inherits ? scope.inherited : 0.0;
            const double inherited = std::max({floor, parent == xml::no_node ? 0.0 : bounds[parent],
                                               id_of[id] == NO_ID ? 0.0 : from_uses[id_of[id]]});
            bounds[id] = own[id].of(inherited);
        }
    };
    walk(document.root_id());
    // Each round passes the bounds of the uses on to what they draw and walks
    // again what they raised: one more link of every chain of uses per round.
    std::vector<bool> raised_id(carriers.size(), false);
    std::vector<xml::NodeId> raised;
    for (int round = 1;; ++round) {
        bool any = false;
        for (const auto& [use, drawn] : uses) {
            if (bounds[use] > from_uses[drawn]) {
                from_uses[drawn] = bounds[use];
                raised_id[drawn] = any = true;
            }
        }
        if (!any) break;
        const bool last = round == MAX_USE_ROUNDS;
        if (last) {
            // Still rising: some chain of uses raises the size at every turn.
            // Whatever any use draws is left without a bound.
            for (const auto& [use, drawn] : uses) {
                from_uses[drawn] = UNBOUNDED;
                raised_id[drawn] = true;
            }
        }
        raised.clear();
        for (std::size_t number = 0; number < carriers.size(); ++number) {
            if (!raised_id[number]) continue;
            raised.insert(raised.end(), carriers[number].begin(), carriers[number].end());
            raised_id[number] = false;
        }
        std::ranges::sort(raised);
        xml::NodeId walked_to = 0;  // the end of the last subtree walked: what lies inside it is walked already
        for (const xml::NodeId top : raised) {
            if (top < walked_to) continue;
            walk(top);
            walked_to = document.node(top).subtree_end;
        }
        if (last) break;
    }
    return bounds;
}

}  // namespace horavelle_core::svg::raster::detail
