/*
 * Finds the settings dialog's shared library next to the running executable, opens it and checks
 * that it fits this program. module_dialog wraps these steps in a function that does nothing until
 * the dialog is shown, and hands back any failure as the dialog's error.
 */
#include "config_dialog/mode/dialog_module_loader.hpp"

#include <fmt/format.h>

#include <dlfcn.h>

#include <string_view>
#include <system_error>

namespace horavelle_windows::config_dialog {

std::expected<std::filesystem::path, std::string> executable_folder() {
    std::error_code error;
    // The link gives the executable's real place, whatever the working directory or the name it
    // was started by.
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::unexpected(fmt::format("cannot find the program's own file: {}", error.message()));
    return executable.parent_path();
}

std::expected<const DialogModule*, std::string> open_dialog_module(const std::filesystem::path& path) {
    // RTLD_NOW makes an unresolved function fail here with a message instead of at its first call;
    // RTLD_LOCAL keeps the module's symbols out of later libraries' lookups.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        std::string_view reason = error ? error : "unknown error";
        // The loader's text mostly begins with the file's name, which is said already.
        const std::string named = path.string() + ": ";
        if (reason.starts_with(named)) reason.remove_prefix(named.size());
        return std::unexpected(fmt::format("cannot open the dialog module {}: {}", path.string(), reason));
    }
    auto* entry = reinterpret_cast<decltype(&horavelle_settings_dialog_module)>(
        dlsym(handle, "horavelle_settings_dialog_module"));
    // A missing symbol and an entry that returns null end in the same error.
    const DialogModule* module = entry ? entry() : nullptr;
    if (!module) return std::unexpected(fmt::format("{} is not the settings dialog module", path.string()));
    // Compared before either function pointer is used, because another interface number may mean
    // another struct layout.
    if (module->interface != DIALOG_MODULE_INTERFACE) {
        return std::unexpected(fmt::format("{} belongs to another build of the program", path.string()));
    }
    module->use_log(horavelle_platform::log::installed());
    return module;
}

ShowDialog module_dialog() {
    return [](const DialogFace& face, const horavelle_core::settings::SettingsMap& current) -> DialogResult {
        auto folder = executable_folder();
        if (!folder) return std::unexpected(folder.error());
        auto module = open_dialog_module(*folder / DIALOG_MODULE_FILE);
        if (!module) return std::unexpected(module.error());
        return (*module)->show(face.name, face.version, face.notice, face.options, current);
    };
}

}  // namespace horavelle_windows::config_dialog
