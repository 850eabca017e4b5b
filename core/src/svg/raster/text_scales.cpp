// Upper bounds of how much larger each element of a drawing is drawn.

#include "text_scales.hpp"

#include "css_tokens.hpp"
#include "internal.hpp"
#include "style.hpp"
#include "text_content.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <unordered_map>

namespace horavelle_core::svg::raster::detail {

namespace xml = horavelle_platform::xml;

namespace {

constexpr double UNBOUNDED = std::numeric_limits<double>::infinity();

// The largest factor by which [[a c] [b d]] stretches a length.
double stretch(double a, double b, double c, double d) {
    const double sum = a * a + b * b + c * c + d * d;
    const double determinant = a * d - b * c;
    const double root = std::sqrt(std::max(0.0, sum * sum - 4 * determinant * determinant));
    const double result = std::sqrt((sum + root) / 2);
    return std::isnan(result) ? UNBOUNDED : result;
}

// An angle in radians, degrees where it has no unit.
double angle(double value, std::string_view unit) {
    const std::string name = ascii_lower(css_decoded(unit));
    if (name == "rad") return value;
    if (name == "grad") return value * std::numbers::pi / 200;
    if (name == "turn") return value * 2 * std::numbers::pi;
    return value * std::numbers::pi / 180;
}

// A bound of how much a transform list stretches lengths: the product of
// what each of its functions can do, in the attribute's syntax or CSS's.
// A function that is none of these has no bound; `none` stretches nothing.
double transform_stretch(std::string_view value) {
    double product = 1;
    CssTokenizer tokens(value);
    while (const auto token = tokens.next()) {
        if (token->kind != CssKind::function) continue;
        std::string name = ascii_lower(css_decoded(token->range.in(value)));
        name.pop_back();  // the `(`
        // The numbers up to the function's `)`, signed, and their units.
        std::vector<double> numbers;
        std::vector<std::string_view> units;
        while (const auto argument = tokens.next()) {
            if (argument->kind == CssKind::close_paren) break;
            if (argument->kind != CssKind::number && argument->kind != CssKind::dimension &&
                argument->kind != CssKind::percentage) {
                continue;
            }
            const std::string_view text = argument->range.in(value);
            std::string_view unit;
            const double size = css_number(text, unit);
            numbers.push_back(text.starts_with('-') ? -size : size);
            units.push_back(unit);
        }
        auto at = [&](std::size_t index, double otherwise) { return index < numbers.size() ? numbers[index] : otherwise; };
        auto tangent = [&](std::size_t index) {
            return index < numbers.size() ? std::tan(angle(numbers[index], units[index])) : 0.0;
        };
        double factor = UNBOUNDED;
        if (name == "matrix") {
            factor = stretch(at(0, 0), at(1, 0), at(2, 0), at(3, 0));
        } else if (name == "translate" || name == "translatex" || name == "translatey" || name == "rotate") {
            factor = 1;
        } else if (name == "scale") {
            factor = std::max(std::fabs(at(0, 1)), std::fabs(at(1, at(0, 1))));
        } else if (name == "scalex" || name == "scaley") {
            factor = std::max(std::fabs(at(0, 1)), 1.0);
        } else if (name == "skewx") {
            factor = stretch(1, 0, tangent(0), 1);
        } else if (name == "skewy") {
            factor = stretch(1, tangent(0), 0, 1);
        } else if (name == "skew") {
            factor = stretch(1, tangent(1), tangent(0), 1);
        }
        product *= std::isfinite(factor) ? factor : UNBOUNDED;
    }
    return product;
}

// The largest stretch that any transform an element may have gives.
double element_stretch(const xml::Node& element, const StyleSheets& sheets) {
    double largest = 1;
    auto take = [&largest](std::string_view value) { largest = std::max(largest, transform_stretch(value)); };
    for (const xml::Attribute& attribute : element.attributes) {
        if (attribute.local_name == "transform" || attribute.local_name == "patternTransform") take(attribute.value);
        if (attribute.local_name == "style") {
            for (const Declaration& declaration : style_declarations(attribute.value)) {
                if (declaration.name == "transform") take(declaration.value);
            }
        }
    }
    for (const Declaration* declaration : sheets.declarations_for(element)) {
        if (declaration->name == "transform") take(declaration->value);
    }
    return largest;
}

// A bound of a length in user units: a percentage of `viewport`, em and ex of
// `font_size`; none for what is no length librsvg takes.
std::optional<double> length_bound(std::string_view value, double viewport, double font_size) {
    value = trim(value);
    if (value.empty()) return std::nullopt;
    std::string_view unit;
    const double number = css_number(value, unit);
    if (unit.size() == value.size()) return std::nullopt;  // no number
    const std::string name = ascii_lower(unit);
    if (name.empty() || name == "px") return number;
    if (name == "%") return number / 100 * viewport;
    if (name == "in") return number * 96;
    if (name == "cm") return number * 96 / 2.54;
    if (name == "mm") return number * 96 / 25.4;
    if (name == "pt") return number * 96 / 72;
    if (name == "pc") return number * 96 / 6;
    if (name == "em") return number * font_size;
    if (name == "ex") return number * font_size / 2;
    return std::nullopt;
}

// The width and height of a viewBox, when it has a positive one.
std::optional<std::pair<double, double>> view_box(const xml::Node& element) {
    const auto value = element.attribute_value("viewBox");
    if (!value) return std::nullopt;
    std::vector<double> numbers;
    std::string_view rest = *value;
    while (numbers.size() < 4) {
        const std::size_t start = rest.find_first_not_of(" \t\r\n,");
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start);
        const std::size_t end = std::min(rest.find_first_of(" \t\r\n,"), rest.size());
        std::string_view unit;
        const double number = css_number(rest.substr(0, end), unit);
        numbers.push_back(rest.starts_with('-') ? -number : number);
        rest.remove_prefix(end);
    }
    if (numbers.size() < 4 || !(numbers[2] > 0) || !(numbers[3] > 0)) return std::nullopt;
    return std::pair{numbers[2], numbers[3]};
}

bool is_svg(const xml::Node& node, std::string_view local_name) {
    return node.is_element() && node.local_name == local_name && in_svg_namespace(node);
}

bool object_bounding_box(const xml::Node& element, std::string_view attribute, bool by_default) {
    const auto value = element.attribute_value(attribute);
    return value ? trim(*value) == "objectBoundingBox" : by_default;
}

}  // namespace

std::vector<double> scale_bounds(const xml::Document& document, const StyleSheets& sheets,
                                 std::span<const double> font_sizes, std::span<const xml::ByteRange> cuts) {
    const std::size_t size = document.size();
    std::vector<double> bounds(size, 0.0);
    const std::vector<bool> seen = elements_given(document, cuts);
    if (sheets.incomplete()) {
        for (xml::NodeId id = 0; id < size; ++id) bounds[id] = seen[id] ? UNBOUNDED : 0.0;
        return bounds;
    }

    // The largest viewport: the largest width, height or viewBox side of any
    // element; percentages above 100 % leave it without a bound.
    double viewport = 100;  // librsvg's size of a drawing without one
    for (xml::NodeId id = 0; id < size; ++id) {
        if (!seen[id]) continue;
        const xml::Node& node = document.node(id);
        if (!is_svg(node, "svg") && !is_svg(node, "symbol") && !is_svg(node, "use") && !is_svg(node, "pattern") &&
            !is_svg(node, "marker") && !is_svg(node, "image")) {
            continue;
        }
        if (const auto box = view_box(node)) viewport = std::max({viewport, box->first, box->second});
        for (const std::string_view name : {"width", "height", "markerWidth", "markerHeight"}) {
            const auto value = node.attribute_value(name);
            if (!value) continue;
            if (trim(*value).ends_with('%')) {
                std::string_view unit;
                if (css_number(trim(*value), unit) > 100) viewport = UNBOUNDED;
            } else if (const auto length = length_bound(*value, 0, font_sizes[id])) {
                viewport = std::max(viewport, std::fabs(*length));
            }
        }
    }
    auto length_or = [&](const xml::Node& node, std::string_view name, std::string_view otherwise, xml::NodeId id) {
        const auto value = node.attribute_value(name);
        const auto length = length_bound(value ? *value : otherwise, viewport, font_sizes[id]);
        return std::fabs(length ? *length : *length_bound(otherwise, viewport, font_sizes[id]));
    };
    // How much the viewport of `viewer` (a nested svg, or the use that draws a
    // symbol or svg `target`) stretches the target's viewBox.
    auto viewport_stretch = [&](const xml::Node& viewer, const xml::Node& target, xml::NodeId id) {
        const auto box = view_box(target);
        if (!box) return 1.0;
        const xml::Node& sized = viewer.attribute("width") || viewer.attribute("height") ? viewer : target;
        return std::max(length_or(sized, "width", "100%", id) / box->first,
                        length_or(sized, "height", "100%", id) / box->second);
    };

    // The largest stroke width, for markers in stroke-width units.
    double stroke_width = 1;
    for (xml::NodeId id = 0; id < size; ++id) {
        if (!seen[id]) continue;
        const xml::Node& node = document.node(id);
        auto take = [&](std::string_view value) {
            if (const auto length = length_bound(value, viewport, font_sizes[id])) {
                stroke_width = std::max(stroke_width, std::fabs(*length));
            }
        };
        for (const xml::Attribute& attribute : node.attributes) {
            if (attribute.local_name == "stroke-width") take(attribute.value);
            if (attribute.local_name != "style") continue;
            for (const Declaration& declaration : style_declarations(attribute.value)) {
                if (declaration.name == "stroke-width") take(declaration.value);
            }
        }
        for (const Declaration* declaration : sheets.declarations_for(node)) {
            if (declaration->name == "stroke-width") take(declaration->value);
        }
    }

    // What each element's own step can stretch, and for the elements whose
    // content is drawn where they are referred to, what they stretch that.
    std::vector<double> own(size, 1.0);
    std::vector<double> resource(size, 0.0);
    double pattern_stretch = 1;  // any pattern's: patterns take each other's content
    for (xml::NodeId id = 0; id < size; ++id) {
        if (!seen[id]) continue;
        const xml::Node& node = document.node(id);
        own[id] = element_stretch(node, sheets);
        if (is_svg(node, "svg") && id != document.root_id()) own[id] *= viewport_stretch(node, node, id);
        if (is_svg(node, "pattern")) {
            double factor = 1;
            if (const auto box = view_box(node)) {
                factor = object_bounding_box(node, "patternUnits", true)
                             ? UNBOUNDED
                             : std::max(length_or(node, "width", "0", id) / box->first,
                                        length_or(node, "height", "0", id) / box->second);
            } else if (object_bounding_box(node, "patternContentUnits", false)) {
                factor = UNBOUNDED;
            }
            pattern_stretch = std::max(pattern_stretch, factor * own[id]);
            own[id] = 1;  // its transform is in pattern_stretch
            resource[id] = 1;
        } else if (is_svg(node, "marker")) {
            const auto units = node.attribute_value("markerUnits");
            double factor = units && trim(*units) == "userSpaceOnUse" ? 1 : stroke_width;
            if (const auto box = view_box(node)) {
                factor *= std::max(length_or(node, "markerWidth", "3", id) / box->first,
                                   length_or(node, "markerHeight", "3", id) / box->second);
            }
            resource[id] = factor;
        } else if (is_svg(node, "clipPath")) {
            resource[id] = object_bounding_box(node, "clipPathUnits", false) ? UNBOUNDED : 1;
        } else if (is_svg(node, "mask")) {
            resource[id] = object_bounding_box(node, "maskContentUnits", false) ? UNBOUNDED : 1;
        } else if (is_svg(node, "filter")) {
            resource[id] = 1;  // its feImage elements draw in the user space of what it filters
        }
    }
    for (xml::NodeId id = 0; id < size; ++id) {
        if (seen[id] && is_svg(document.node(id), "pattern")) resource[id] = pattern_stretch;
    }

    std::unordered_map<std::string_view, std::vector<xml::NodeId>> by_id;
    for (xml::NodeId id = 0; id < size; ++id) {
        if (!seen[id]) continue;
        if (const xml::Attribute* attribute = document.node(id).id()) by_id[attribute->value].push_back(id);
    }
    // Every way one element draws another where it is: a use (with what its
    // viewport gives a symbol or svg), an feImage, a reference by url(#id)
    // from any attribute or declaration to a pattern, marker, clip path, mask
    // or filter, and a pattern's href to the pattern whose content it takes.
    struct Drawn {
        xml::NodeId by;
        xml::NodeId target;
        double factor;
    };
    std::vector<Drawn> drawn;
    auto draws = [&](xml::NodeId by, std::string_view reference, bool only_resources, double factor) {
        const auto found = by_id.find(reference);
        if (found == by_id.end()) return;
        for (const xml::NodeId target : found->second) {
            if (!only_resources || resource[target] > 0) drawn.push_back({by, target, factor});
        }
    };
    for (xml::NodeId id = 0; id < size; ++id) {
        if (!seen[id]) continue;
        const xml::Node& node = document.node(id);
        if (is_svg(node, "use")) {
            for (const std::string_view reference : href_ids(node)) {
                const auto found = by_id.find(reference);
                if (found == by_id.end()) continue;
                for (const xml::NodeId target : found->second) {
                    const xml::Node& drawn_node = document.node(target);
                    const bool viewport_of_its_own = is_svg(drawn_node, "symbol") || is_svg(drawn_node, "svg");
                    drawn.push_back({id, target, viewport_of_its_own ? viewport_stretch(node, drawn_node, id) : 1.0});
                }
            }
        } else if (is_svg(node, "feImage") || is_svg(node, "pattern")) {
            for (const std::string_view reference : href_ids(node)) draws(id, reference, false, 1.0);
        }
        for (const xml::Attribute& attribute : node.attributes) {
            for (const std::string_view reference : url_ids(attribute.value)) draws(id, reference, true, 1.0);
        }
        for (const Declaration* declaration : sheets.declarations_for(node)) {
            for (const std::string_view reference : url_ids(declaration->value)) draws(id, reference, true, 1.0);
        }
    }

    // Rounds: the bounds in document order, then what they pass on through
    // the ways above, until nothing rises.
    std::vector<double> context(size, 0.0);
    auto pass = [&] {
        for (xml::NodeId id = 0; id < size; ++id) {
            if (!seen[id]) continue;
            const xml::NodeId parent = document.node(id).parent;
            // Content drawn where it is referred to starts from there alone.
            const double from = resource[id] > 0 ? context[id] * resource[id]
                                                 : std::max(parent == xml::no_node ? 1.0 : bounds[parent], context[id]);
            bounds[id] = from * own[id];
        }
    };
    for (int round = 1;; ++round) {
        pass();
        bool raised = false;
        for (const Drawn& d : drawn) {
            const double from = bounds[d.by] * d.factor;
            if (from > context[d.target]) {
                context[d.target] = from;
                raised = true;
            }
        }
        if (!raised) break;
        if (round == MAX_SCALE_ROUNDS) {
            // Still rising: content that is drawn inside itself with a stretch.
            for (const Drawn& d : drawn) context[d.target] = UNBOUNDED;
            pass();
            break;
        }
    }
    return bounds;
}

}  // namespace horavelle_core::svg::raster::detail
