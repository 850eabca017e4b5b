#pragma once
// Every text the settings dialog shows, in one place.

#include <array>
#include <string_view>

namespace horavelle_windows::config_dialog::model {

inline constexpr std::string_view TITLE_FORMAT = "{} Settings";
inline constexpr std::string_view CHOOSE_TEXT = "Choose...";
inline constexpr std::string_view DEFAULT_TEXT = "Default";
inline constexpr std::string_view NO_SETTINGS_TEXT = "This clock has no settings.";
inline constexpr std::string_view VERSION_FORMAT = "Version {}";
inline constexpr std::string_view OK_TEXT = "OK";
inline constexpr std::string_view CANCEL_TEXT = "Cancel";

// The hour-format choices; an item's index is the HourFormat's value.
inline constexpr std::array<std::string_view, 3> TIME_FORMAT_ITEMS{"As in the system", "12-hour", "24-hour"};

inline constexpr std::string_view COLOR_ERROR_TEXT = "Enter the color as #rrggbb, for example #202020.";
inline constexpr std::string_view NUMBER_ERROR_FORMAT = "Enter a whole number from {} to {}.";

}  // namespace horavelle_windows::config_dialog::model
