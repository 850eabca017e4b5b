#pragma once
// The settings a clock starts with.

#include "horavelle_core/settings.hpp"
#include "horavelle_platform/registry.hpp"

#include <span>
#include <string>
#include <string_view>

namespace horavelle_windows::startup {

// The face's stored values, overridden by the "--key value" pairs among
// `arguments` (the command line after the program name), completed with the
// table's defaults, with every "auto" hour format replaced by the system's.
horavelle_core::settings::SettingsMap assemble_settings(
    std::span<const std::string> arguments, std::string_view face_name, horavelle_core::settings::OptionTable table,
    const horavelle_platform::registry::RegistryKey& root = horavelle_platform::registry::RegistryKey::current_user());

}  // namespace horavelle_windows::startup
