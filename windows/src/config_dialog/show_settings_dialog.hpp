#pragma once
// Shows the settings dialog of a face and waits until the user closes it.

#include "config_dialog/dialog_hooks.hpp"
#include "horavelle_core/settings.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace horavelle_windows::config_dialog {

// The settings the user confirmed, none when the dialog was cancelled or closed,
// or why the dialog could not be shown (no display, no screen). Uses the
// process's QApplication when there is one, else runs one of its own for the
// time of the call. Never touches the settings store.
std::expected<std::optional<horavelle_core::settings::SettingsMap>, std::string> show_settings_dialog(
    std::string_view face_name, std::string_view version, std::string_view notice,
    horavelle_core::settings::OptionTable table, const horavelle_core::settings::SettingsMap& current,
    const DialogHooks& hooks = {});

}  // namespace horavelle_windows::config_dialog
