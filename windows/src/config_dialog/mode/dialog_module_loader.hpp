#pragma once
// Opening the settings-dialog module that lies beside the executable.

#include "config_dialog/dialog_module.hpp"
#include "config_dialog/mode/settings_mode.hpp"

#include <expected>
#include <filesystem>
#include <string>

namespace horavelle_windows::config_dialog {

// The folder of the running executable, or why it cannot be had.
std::expected<std::filesystem::path, std::string> executable_folder();

// Opens the module at `path` (kept open for the rest of the process: the toolkit
// inside it cannot be unloaded) and gives its interface, with its log joined to
// the program's. The error names the file and says what is wrong with it.
std::expected<const DialogModule*, std::string> open_dialog_module(const std::filesystem::path& path);

// The dialog of the module beside the executable, opened when it is first shown;
// a module that cannot be opened is the dialog's error.
ShowDialog module_dialog();

}  // namespace horavelle_windows::config_dialog
