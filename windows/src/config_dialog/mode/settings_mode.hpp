#pragma once
// The shell's settings-dialog mode: the face's stored values go into the dialog,
// and what the user confirms goes back into the store.

#include "config_dialog/dialog_module.hpp"
#include "horavelle_core/settings.hpp"
#include "horavelle_platform/registry.hpp"

#include <functional>
#include <string_view>

namespace horavelle_windows::config_dialog {

// The face whose settings the dialog edits.
struct DialogFace {
    std::string_view name;  // also the store's key
    std::string_view version;
    std::string_view notice;
    horavelle_core::settings::OptionTable options;
};

// Shows the dialog for `face`, starting from `current`.
using ShowDialog = std::function<DialogResult(const DialogFace& face, const horavelle_core::settings::SettingsMap& current)>;

// Loads the face's values, shows the dialog with `show` and saves a confirmed
// result; cancelling saves nothing. Gives the process's exit status: 0, or 1
// when the dialog could not be shown ("Cannot show settings dialog: {}") or its
// result not saved ("Cannot save settings: {}"), both logged at error level.
int run_settings_dialog_mode(const DialogFace& face, const ShowDialog& show,
                             const horavelle_platform::registry::RegistryKey& root =
                                 horavelle_platform::registry::RegistryKey::current_user());

}  // namespace horavelle_windows::config_dialog
