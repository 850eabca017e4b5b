#pragma once
// The built-in face's option table, written out so that the dialog's layout and
// widgets are checked against fixed numbers rather than against another module.

#include "horavelle_core/settings.hpp"

#include <array>

namespace horavelle_dialog_test {

using horavelle_core::settings::OptionSpec;
using horavelle_core::settings::OptionValue;
using horavelle_core::settings::Rgb;

inline constexpr std::array<OptionSpec, 5> face_table{{
    {"backgroundcolor", "Background color", OptionValue::color(Rgb{0, 0, 0})},
    {"seconds", "Seconds", OptionValue::boolean(true)},
    {"glass", "Glass", OptionValue::boolean(false)},
    {"color", "Bead color", OptionValue::color(Rgb{255, 0, 0})},
    {"size", "Size, %", OptionValue::number(90), 50, 100},
}};

}  // namespace horavelle_dialog_test
