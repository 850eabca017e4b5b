#include "builtin_face/builtin_face.hpp"

namespace horavelle_windows::builtin_face {

using horavelle_core::settings::OptionSpec;
using horavelle_core::settings::OptionValue;
using horavelle_core::settings::Rgb;

// The drawing declares glass as on; the table's "off" wins, because the table's
// defaults fill every setting before the drawing's own declarations are read.
// constinit: the table is constant data, ready before any code runs.
constinit const std::array<OptionSpec, 5> BUILTIN_FACE_OPTIONS{{
    {"backgroundcolor", "Background color", OptionValue::color(Rgb{0, 0, 0})},
    {"seconds", "Seconds", OptionValue::boolean(true)},
    {"glass", "Glass", OptionValue::boolean(false)},
    {"color", "Bead color", OptionValue::color(Rgb{255, 0, 0})},
    {"size", "Size, %", OptionValue::number(90), 50, 100},
}};

}  // namespace horavelle_windows::builtin_face
