/*
 * Replaces marker names in rotate and sprite elements with points found in the drawing.
 * `marker_use` decides which elements name a marker, and both passes of `resolve_markers` rely on
 * it: the first collects the names for a single locator call, the second hands the points back in
 * the same order. An error may leave earlier elements already filled in, so the caller should drop
 * the list.
 */
#include <fmt/format.h>

#include "horavelle_core/metadata/parser.hpp"

namespace horavelle_core::metadata::parser {

namespace {

// `marker` points into the element it was taken from, so it is valid only while that element stays
// in place with its marker unchanged.
struct MarkerUse {
    enum class Kind { Pivot, Glyphs } kind;
    const std::string* marker;
};

// The marker an element names, if any.
std::optional<MarkerUse> marker_use(const ClockElement& element) {
    if (const auto* rotate = std::get_if<Rotate>(&element.transform); rotate != nullptr && rotate->pivot) {
        return MarkerUse{MarkerUse::Kind::Pivot, &*rotate->pivot};
    }
    if (const auto* sprite = std::get_if<Sprite>(&element.transform); sprite != nullptr && sprite->glyphs) {
        return MarkerUse{MarkerUse::Kind::Glyphs, &sprite->glyphs->marker};
    }
    return std::nullopt;
}

}  // namespace

bool needs_markers(std::span<const ClockElement> elements) {
    for (const ClockElement& element : elements) {
        if (marker_use(element)) return true;
    }
    return false;
}

std::expected<void, std::string> resolve_markers(std::vector<ClockElement>& elements, std::string_view svg,
                                                 const MarkerLocator& locate_markers) {
    // One look-up per element that names a marker, in element order.
    std::vector<std::string> ids;
    for (const ClockElement& element : elements) {
        if (const auto use = marker_use(element)) ids.push_back(*use->marker);
    }
    if (ids.empty()) return {};

    // A locator that is not set becomes an ordinary error, and only for faces that name a marker,
    // since an empty list has returned above.
    auto located =
        locate_markers ? locate_markers(svg, ids) : std::unexpected(std::string("no drawing parser is available"));
    if (!located) return std::unexpected(fmt::format("Failed to parse SVG for markers: {}", located.error()));
    // The second pass indexes the points without a bounds check, so the counts must agree first.
    if (located->size() != ids.size()) {
        return std::unexpected(
            fmt::format("Failed to parse SVG for markers: {} points for {} markers", located->size(), ids.size()));
    }

    // Counts elements with a marker, not all elements. For a rotate with pivot, a text and a
    // sprite with glyphs, the rotate takes point 0 and the sprite point 1. Filling in a center or
    // position does not change what `marker_use` returns, so the order holds.
    std::size_t next = 0;
    for (ClockElement& element : elements) {
        const auto use = marker_use(element);
        if (!use) continue;
        const std::optional<Point>& point = (*located)[next++];
        if (use->kind == MarkerUse::Kind::Pivot) {
            auto& rotate = std::get<Rotate>(element.transform);
            // A center present at this point came from the attributes, and overwriting it would
            // silently discard what the face states.
            if (rotate.center) {
                return std::unexpected(
                    fmt::format("Element '{}' has both pivot and center-x/center-y, use one of them", element.id));
            }
            if (!point) {
                return std::unexpected(
                    fmt::format("Pivot marker '{}' of element '{}' not found", *rotate.pivot, element.id));
            }
            rotate.center = *point;
        } else {
            auto& glyphs = *std::get<Sprite>(element.transform).glyphs;
            if (!point) {
                return std::unexpected(fmt::format("Marker '{}' of element '{}' not found", glyphs.marker, element.id));
            }
            glyphs.position = *point;
        }
    }
    return {};
}

}  // namespace horavelle_core::metadata::parser
