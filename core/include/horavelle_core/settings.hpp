#pragma once
// Option values, their text forms, option tables and the settings map, and the
// steps that assemble one map from saved values, overrides and defaults.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/format.h>

namespace horavelle_core::settings {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

enum class HourFormat : std::uint8_t { Auto = 0, Hours12 = 1, Hours24 = 2 };

// A tagged option value; the alternative's index is the option's kind:
// Boolean (0), Color (1), TimeFormat (2), Number (3).
class OptionValue {
public:
    enum class Kind : std::uint8_t { Boolean = 0, Color = 1, TimeFormat = 2, Number = 3 };

    // constexpr so that option tables are constant data, made before any code runs.
    static constexpr OptionValue boolean(bool value) { return OptionValue(Storage(std::in_place_index<0>, value)); }
    static constexpr OptionValue color(Rgb value) { return OptionValue(Storage(std::in_place_index<1>, value)); }
    static constexpr OptionValue time_format(HourFormat value) {
        return OptionValue(Storage(std::in_place_index<2>, value));
    }
    static constexpr OptionValue number(std::int32_t value) {
        return OptionValue(Storage(std::in_place_index<3>, value));
    }

    constexpr Kind kind() const { return static_cast<Kind>(value_.index()); }
    constexpr bool same_kind(const OptionValue& other) const { return kind() == other.kind(); }

    std::optional<bool> as_boolean() const;
    std::optional<Rgb> as_color() const;
    std::optional<HourFormat> as_time_format() const;
    std::optional<std::int32_t> as_number() const;

    friend bool operator==(const OptionValue&, const OptionValue&) = default;

private:
    using Storage = std::variant<bool, Rgb, HourFormat, std::int32_t>;
    explicit constexpr OptionValue(Storage value) : value_(value) {}
    Storage value_;
};

// One entry of a face's option table: key, label and kind with its default.
// `minimum` and `maximum` (inclusive) apply to Number options only.
struct OptionSpec {
    std::string_view key;
    std::string_view label;
    OptionValue default_value;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;

    constexpr OptionValue::Kind kind() const { return default_value.kind(); }
};

using OptionTable = std::span<const OptionSpec>;

// Option key -> value, ordered by the key's bytes.
class SettingsMap {
public:
    using Map = std::map<std::string, OptionValue, std::less<>>;

    std::optional<OptionValue> get(std::string_view key) const;
    void insert(std::string_view key, OptionValue value);
    std::optional<bool> boolean(std::string_view key) const;
    std::optional<Rgb> color(std::string_view key) const;
    std::optional<HourFormat> time_format(std::string_view key) const;
    std::optional<std::int32_t> number(std::string_view key) const;

    bool empty() const { return values_.empty(); }
    std::size_t size() const { return values_.size(); }
    Map::const_iterator begin() const { return values_.begin(); }
    Map::const_iterator end() const { return values_.end(); }

    friend bool operator==(const SettingsMap&, const SettingsMap&) = default;

private:
    Map values_;
};

std::optional<Rgb> parse_color(std::string_view text);
// "#rrggbb" in lower case.
std::string format_color(Rgb color);
std::optional<HourFormat> parse_time_format(std::string_view text);
std::optional<std::int32_t> parse_whole_number(std::string_view text);
std::optional<OptionValue> parse_option_value(const OptionSpec& spec, std::string_view text);
std::string describe_option_kind(const OptionSpec& spec);

// Debug forms: "Auto", "Hours12", "Hours24"; "Color((255, 0, 0))", "Number(90)", ...
std::string_view debug_name(HourFormat format);
std::string debug_string(const OptionValue& value);
// The text form of an hour format: "auto", "12", "24".
std::string_view format_time_format(HourFormat format);

// Trims Unicode white space (the White_Space property) at both ends.
std::string_view trim_white_space(std::string_view text);

// Settings assembly, in the order start-up runs it.
SettingsMap parse_setting_overrides(std::span<const std::string> arguments, OptionTable table);
SettingsMap merge_settings(SettingsMap saved, SettingsMap overrides);
SettingsMap fill_setting_defaults(SettingsMap settings, OptionTable table);
// Replaces every Auto hour format by the system's (asked once per such value).
SettingsMap resolve_auto_time_formats(SettingsMap settings);
// The same with the system's hour format given by `system_format` (for tests).
SettingsMap resolve_auto_time_formats(SettingsMap settings, const std::function<HourFormat()>& system_format);

}  // namespace horavelle_core::settings

template <>
struct fmt::formatter<horavelle_core::settings::OptionValue> : fmt::formatter<std::string> {
    auto format(const horavelle_core::settings::OptionValue& value, fmt::format_context& ctx) const {
        return fmt::formatter<std::string>::format(horavelle_core::settings::debug_string(value), ctx);
    }
};
