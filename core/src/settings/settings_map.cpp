/*
 * Stores option values by key and reads them back by type. The typed getters all go through get,
 * so a missing key and a value of another kind both come back as an empty optional.
 */
#include "horavelle_core/settings.hpp"

namespace horavelle_core::settings {

std::optional<OptionValue> SettingsMap::get(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void SettingsMap::insert(std::string_view key, OptionValue value) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        // An existing key has its value replaced, which lets later settings override earlier ones;
        // an owned key string is built only for a new entry.
        it->second = value;
    } else {
        values_.emplace(std::string(key), value);
    }
}

std::optional<bool> SettingsMap::boolean(std::string_view key) const {
    auto v = get(key);
    return v ? v->as_boolean() : std::nullopt;
}

std::optional<Rgb> SettingsMap::color(std::string_view key) const {
    auto v = get(key);
    return v ? v->as_color() : std::nullopt;
}

std::optional<HourFormat> SettingsMap::time_format(std::string_view key) const {
    auto v = get(key);
    return v ? v->as_time_format() : std::nullopt;
}

std::optional<std::int32_t> SettingsMap::number(std::string_view key) const {
    auto v = get(key);
    return v ? v->as_number() : std::nullopt;
}

}  // namespace horavelle_core::settings
