// The colour functions mix, darken and lighten.

#include <algorithm>

#include <fmt/format.h>
#include <array>
#include <cmath>

#include "horavelle_core/metadata/formula/color.hpp"

namespace horavelle_core::metadata::formula {
namespace {

// No value means that the name belongs to some other function, which color_function passes on to
// its caller.
std::optional<ColorFunction> function_named(std::string_view name) {
    if (name == "mix") return ColorFunction::Mix;
    if (name == "darken") return ColorFunction::Darken;
    if (name == "lighten") return ColorFunction::Lighten;
    return std::nullopt;
}

// A colour argument: a "#..." string that reads as a colour.
std::optional<settings::Rgb> color_argument(const expression::Value& value) {
    const std::string* text = value.if_string();
    if (!text || text->empty() || text->front() != '#') return std::nullopt;
    return settings::parse_color(*text);
}

// Integers count too, so a share may be written 1 as well as 1.0.
std::optional<double> share_argument(const expression::Value& value) {
    if (const double* f = value.if_float()) return *f;
    if (const std::int64_t* i = value.if_int()) return static_cast<double>(*i);
    return std::nullopt;
}

std::uint8_t blend_channel(std::uint8_t from, double target, double share) {
    const double c = from;
    const double v = std::round((target - c) * share + c);
    if (std::isnan(v)) return 0;
    return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
}

}  // namespace

std::string_view color_function_name(ColorFunction function) {
    switch (function) {
        case ColorFunction::Mix: return "mix";
        case ColorFunction::Darken: return "darken";
        case ColorFunction::Lighten: return "lighten";
    }
    return "mix";
}

std::string_view color_function_usage(ColorFunction function) {
    switch (function) {
        case ColorFunction::Mix: return "mix(color, color, share)";
        case ColorFunction::Darken: return "darken(color, share)";
        case ColorFunction::Lighten: return "lighten(color, share)";
    }
    return "mix(color, color, share)";
}

settings::Rgb blend_color(ColorFunction function, settings::Rgb first, settings::Rgb second, double share) {
    // A share outside 0 to 1 is clamped, so 1.5 gives the target itself. NaN is passed on
    // unchanged and makes every channel 0, which is black.
    const double s = std::isnan(share) ? share : std::clamp(share, 0.0, 1.0);
    // Only Mix uses the second colour; the other two replace it with black or white.
    settings::Rgb target = second;
    if (function == ColorFunction::Darken) target = {0, 0, 0};
    if (function == ColorFunction::Lighten) target = {255, 255, 255};
    return settings::Rgb{blend_channel(first.r, target.r, s), blend_channel(first.g, target.g, s),
                         blend_channel(first.b, target.b, s)};
}

// The outer optional is empty when the name is not a colour function. Otherwise it holds the
// resulting colour text or an error that shows the correct usage.
std::optional<expression::Result<expression::Value>> color_function(std::string_view name,
                                                                    const expression::Value& argument) {
    const auto function = function_named(name);
    if (!function) return std::nullopt;
    const std::size_t colors = *function == ColorFunction::Mix ? 2 : 1;
    const auto misuse = [&] {
        return std::unexpected(expression::Error::custom(fmt::format("write {}", color_function_usage(*function))));
    };

    const expression::Value::Tuple* values = argument.if_tuple();
    // The share follows the colours, so mix needs exactly three values and the others two; a
    // single value that is not a tuple is refused as well.
    if (!values || values->size() != colors + 1) return misuse();
    // For darken and lighten the second entry stays zero, and blend_color ignores it.
    std::array<settings::Rgb, 2> rgb{};
    for (std::size_t i = 0; i < colors; ++i) {
        const auto color = color_argument((*values)[i]);
        if (!color) return misuse();
        rgb[i] = *color;
    }
    const auto share = share_argument((*values)[colors]);
    if (!share) return misuse();
    return expression::Value::string(settings::format_color(blend_color(*function, rgb[0], rgb[1], *share)));
}

}  // namespace horavelle_core::metadata::formula
