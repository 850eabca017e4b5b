// Assembling one settings map from saved values, command-line overrides and defaults.
#include "horavelle_core/settings.hpp"

#include "horavelle_platform/log.hpp"
#include "horavelle_core/settings/system.hpp"

namespace horavelle_core::settings {

namespace {
constexpr horavelle_platform::log::Target logger{"horavelle_core::settings"};
}

// Reads "--key value" pairs whose key is in the table. Arguments without the dashes and unknown
// keys are skipped, and when a key is repeated the last valid value wins.
SettingsMap parse_setting_overrides(std::span<const std::string> arguments, OptionTable table) {
    SettingsMap overrides;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        if (argument.size() < 2 || !argument.starts_with("--")) continue;
        std::string_view name = argument.substr(2);
        const OptionSpec* spec = nullptr;
        for (const OptionSpec& candidate : table) {
            if (candidate.key == name) {
                spec = &candidate;
                break;
            }
        }
        // An unknown option does not consume the argument after it, which is then examined on its
        // own.
        if (spec == nullptr) continue;

        // The next argument is the value, whatever it holds.
        std::optional<OptionValue> value;
        if (i + 1 < arguments.size()) {
            // The value is consumed even if it looks like an option: in "--a --b true" with a
            // known boolean a, "--b" is rejected as its value and "true" is then skipped.
            ++i;
            value = parse_option_value(*spec, arguments[i]);
        }
        if (!value) {
            logger.warn("{} needs {}", argument, describe_option_kind(*spec));
            continue;
        }
        overrides.insert(spec->key, *value);
    }
    return overrides;
}

// Overrides win over saved values, and keys found in only one map are kept.
SettingsMap merge_settings(SettingsMap saved, SettingsMap overrides) {
    for (const auto& [key, value] : overrides) {
        saved.insert(key, value);
    }
    return saved;
}

// Adds defaults for missing keys only, so it belongs after the merge: defaults filled into the
// overrides beforehand would replace saved values.
SettingsMap fill_setting_defaults(SettingsMap settings, OptionTable table) {
    for (const OptionSpec& spec : table) {
        if (!settings.get(spec.key)) {
            settings.insert(spec.key, spec.default_value);
        }
    }
    return settings;
}

SettingsMap resolve_auto_time_formats(SettingsMap settings, const std::function<HourFormat()>& system_format) {
    SettingsMap resolved;
    for (const auto& [key, value] : settings) {
        // Values of other kinds give an empty optional here, which never equals Auto, so they are
        // copied unchanged.
        if (value.as_time_format() == HourFormat::Auto) {
            resolved.insert(key, OptionValue::time_format(system_format()));
        } else {
            resolved.insert(key, value);
        }
    }
    return resolved;
}

SettingsMap resolve_auto_time_formats(SettingsMap settings) {
    return resolve_auto_time_formats(std::move(settings), [] { return system::system_time_format(); });
}

}  // namespace horavelle_core::settings
