#pragma once
// What the settings-dialog module gives the program that opens it.
//
// The dialog and its toolkit (Qt, with ICU, D-Bus and the rest that Qt loads)
// live in a module of their own beside the executable, which the program opens
// only in the settings-dialog mode: the clock modes start without loading any of
// it. Program and module are built together, so C++ types may cross; the
// interface number refuses a module of another build.

#include "horavelle_core/settings.hpp"
#include "horavelle_platform/log.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace horavelle_windows::config_dialog {

// Raised whenever DialogModule or a type that it passes changes.
inline constexpr std::uint32_t DIALOG_MODULE_INTERFACE = 1;

// The module's file name, looked for in the executable's folder.
inline constexpr const char* DIALOG_MODULE_FILE = "horavelle-settings-dialog.so";

// The confirmed settings, none when cancelled, or why the dialog could not be shown.
using DialogResult = std::expected<std::optional<horavelle_core::settings::SettingsMap>, std::string>;

struct DialogModule {
    std::uint32_t interface;
    // Sends what the module logs (the toolkit's own messages among it) to the
    // program's sink; called once, before `show`.
    void (*use_log)(horavelle_platform::log::Sink* sink);
    // show_settings_dialog of show_settings_dialog.hpp, with the module's own
    // toolkit application.
    DialogResult (*show)(std::string_view face_name, std::string_view version, std::string_view notice,
                         horavelle_core::settings::OptionTable table,
                         const horavelle_core::settings::SettingsMap& current);
};

}  // namespace horavelle_windows::config_dialog

// The module's one exported symbol.
extern "C" const horavelle_windows::config_dialog::DialogModule* horavelle_settings_dialog_module();
