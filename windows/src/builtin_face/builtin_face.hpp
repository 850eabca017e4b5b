#pragma once
// The face that the executable carries: its name, version, legal notice,
// option table and drawing.

#include <array>
#include <string_view>

#include "horavelle_core/settings.hpp"

namespace horavelle_windows::builtin_face {

// The face's name: the registry key of its values and the first word of the
// settings dialog's title.
inline constexpr std::string_view BUILTIN_FACE_NAME = "Pellax";

// Shown in the settings dialog's footer.
inline constexpr std::string_view FACE_VERSION = "2.6.0-5";

// One line, shown under the version in the settings dialog; short enough for its label.
inline constexpr std::string_view FACE_LEGAL_NOTICE =
    "\u00a9 2026 Horavelle developers";

// The options the user can set for the face, in the order the dialog lists them.
// Face files are read with this table too.
extern const std::array<horavelle_core::settings::OptionSpec, 5> BUILTIN_FACE_OPTIONS;

// The face's drawing: UTF-8 SVG text with its metadata block.
extern const std::string_view BUILTIN_FACE_SVG;

}  // namespace horavelle_windows::builtin_face
