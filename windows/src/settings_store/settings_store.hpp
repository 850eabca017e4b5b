#pragma once
// Option values of a face, stored per face under HKEY_CURRENT_USER\Software\Horavelle\<face>.

#include "horavelle_core/settings.hpp"
#include "horavelle_platform/registry.hpp"

#include <expected>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace horavelle_windows::settings_store {

using horavelle_platform::registry::OsError;
using horavelle_platform::registry::RegistryKey;

// The values of the face's options that can be read; unreadable, mistyped or
// out-of-range values and a missing key leave options absent. Never fails.
horavelle_core::settings::SettingsMap load_face_settings(std::string_view face_name,
                                                         horavelle_core::settings::OptionTable table,
                                                         const RegistryKey& root = RegistryKey::current_user());

// Writes every option of the table that the map holds and deletes the others' values;
// values that are not options are kept. Gives the first error met.
std::expected<void, OsError> save_face_settings(std::string_view face_name,
                                                horavelle_core::settings::OptionTable table,
                                                const horavelle_core::settings::SettingsMap& settings,
                                                const RegistryKey& root = RegistryKey::current_user());

// One option's stored value, or none.
std::optional<std::pair<std::string_view, horavelle_core::settings::OptionValue>> read_option_value(
    const RegistryKey& key, const horavelle_core::settings::OptionSpec& spec);

// read_option_value for every option of the table, in table order.
std::vector<std::pair<std::string_view, horavelle_core::settings::OptionValue>> read_all_option_values(
    const RegistryKey& key, horavelle_core::settings::OptionTable table);

}  // namespace horavelle_windows::settings_store
