#pragma once
// The colour functions a face formula may call: mix, darken and lighten.

#include <optional>
#include <string_view>

#include "horavelle_core/metadata/formula/expression.hpp"
#include "horavelle_core/settings.hpp"

namespace horavelle_core::metadata::formula {

enum class ColorFunction : std::uint8_t {
    Mix,      // two colours and a share, towards the second colour
    Darken,   // one colour and a share, towards black
    Lighten,  // one colour and a share, towards white
};

// "mix", "darken", "lighten".
std::string_view color_function_name(ColorFunction function);
// "mix(color, color, share)", "darken(color, share)", "lighten(color, share)".
std::string_view color_function_usage(ColorFunction function);

// Plain sRGB byte interpolation from `first` towards the target (`second` for
// Mix, black for Darken, white for Lighten; `second` is ignored by those two),
// with the share clamped to 0..1: 0 gives `first`, 1 the target.
settings::Rgb blend_color(ColorFunction function, settings::Rgb first, settings::Rgb second, double share);

// A colour function call as the evaluator makes it: none when `name` is not one
// of the three; otherwise the blended colour as a "#rrggbb" string, or the
// error "Error: write <usage>" when the arguments do not fit.
std::optional<expression::Result<expression::Value>> color_function(std::string_view name,
                                                                    const expression::Value& argument);

}  // namespace horavelle_core::metadata::formula
