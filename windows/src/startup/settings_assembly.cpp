/*
 * Builds a clock's settings in layers, each step working on the map the one before it gave.
 */
#include "startup/settings_assembly.hpp"

#include "settings_store/settings_store.hpp"

namespace horavelle_windows::startup {

namespace settings = horavelle_core::settings;

settings::SettingsMap assemble_settings(std::span<const std::string> arguments, std::string_view face_name,
                                        settings::OptionTable table,
                                        const horavelle_platform::registry::RegistryKey& root) {
    auto stored = settings_store::load_face_settings(face_name, table, root);
    auto overrides = settings::parse_setting_overrides(arguments, table);
    auto merged = settings::merge_settings(std::move(stored), std::move(overrides));
    // Defaults go in last, so they fill only what neither source set, but before the resolving
    // step, so that a default of "auto" is replaced too.
    return settings::resolve_auto_time_formats(settings::fill_setting_defaults(std::move(merged), table));
}

}  // namespace horavelle_windows::startup
