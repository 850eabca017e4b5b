/*
 * Writes transforms, placements, points and fades as one-line debug text. The overload for a
 * transform visits its variant, and nested values go through the other overloads, with strings and
 * numbers formatted by the helpers in `detail`. In the format strings a doubled brace prints a
 * single one.
 */
#include <fmt/format.h>

#include "horavelle_core/metadata/model.hpp"
#include "metadata/parser/text_forms.hpp"

namespace horavelle_core::metadata::parser {

namespace {

// An absent value prints as None and a present one as Some(...), so a rotate without a center
// shows `center: None`.
template <typename T, typename Show>
std::string optional_debug(const std::optional<T>& value, Show show) {
    return value ? "Some(" + show(*value) + ")" : std::string("None");
}

// `debug_string` is overloaded, so its bare name cannot be passed where `optional_debug` deduces
// the type of `show`. These wrappers each fix one overload.
std::string text_debug(const std::string& text) { return detail::quoted_literal(text); }
std::string point_debug(const Point& point) { return debug_string(point); }
std::string fade_debug(FadeDuration fade) { return debug_string(fade); }
std::string placement_debug(const GlyphPlacement& placement) { return debug_string(placement); }

// `std::visit` needs a call operator for each alternative, so a new kind of transform does not
// compile until it is handled here.
struct TransformDebug {
    std::string operator()(const Rotate& rotate) const {
        return fmt::format("Rotate {{ angle_expr: {}, center: {}, pivot: {} }}", rotate.angle_expr.debug_string(),
                           optional_debug(rotate.center, point_debug), optional_debug(rotate.pivot, text_debug));
    }
    std::string operator()(const Text& text) const {
        return fmt::format("Text {{ value_expr: {} }}", text.value_expr.debug_string());
    }
    std::string operator()(const Sprite& sprite) const {
        return fmt::format("Sprite {{ value_expr: {}, glyphs: {} }}", sprite.value_expr.debug_string(),
                           optional_debug(sprite.glyphs, placement_debug));
    }
};

}  // namespace

std::string debug_string(const ElementTransform& transform) { return std::visit(TransformDebug{}, transform); }

std::string debug_string(const GlyphPlacement& placement) {
    return fmt::format("GlyphPlacement {{ prefix: {}, marker: {}, position: {}, fade: {} }}",
                       detail::quoted_literal(placement.prefix), detail::quoted_literal(placement.marker),
                       optional_debug(placement.position, point_debug), optional_debug(placement.fade, fade_debug));
}

std::string debug_string(const Point& point) {
    return fmt::format("({}, {})", detail::float_debug(point.x), detail::float_debug(point.y));
}

std::string debug_string(FadeDuration fade) { return detail::duration_debug(fade); }

}  // namespace horavelle_core::metadata::parser
