/*
 * Gives typed access to the single value an OptionValue holds and turns it into text. Each
 * accessor checks which alternative is stored and returns nothing for another kind, without
 * converting. The debug texts build on these accessors after switching on the kind, while
 * format_time_format produces the short forms that parse_time_format reads back.
 */
#include "horavelle_core/settings.hpp"

namespace horavelle_core::settings {

std::optional<bool> OptionValue::as_boolean() const {
    if (const bool* v = std::get_if<bool>(&value_)) return *v;
    return std::nullopt;
}

std::optional<Rgb> OptionValue::as_color() const {
    if (const Rgb* v = std::get_if<Rgb>(&value_)) return *v;
    return std::nullopt;
}

std::optional<HourFormat> OptionValue::as_time_format() const {
    if (const HourFormat* v = std::get_if<HourFormat>(&value_)) return *v;
    return std::nullopt;
}

std::optional<std::int32_t> OptionValue::as_number() const {
    if (const std::int32_t* v = std::get_if<std::int32_t>(&value_)) return *v;
    return std::nullopt;
}

std::string_view debug_name(HourFormat format) {
    switch (format) {
        case HourFormat::Auto: return "Auto";
        case HourFormat::Hours12: return "Hours12";
        case HourFormat::Hours24: return "Hours24";
    }
    // Reached only by a value outside the enumerators, which is shown like Auto.
    return "Auto";
}

std::string_view format_time_format(HourFormat format) {
    switch (format) {
        case HourFormat::Auto: return "auto";
        case HourFormat::Hours12: return "12";
        case HourFormat::Hours24: return "24";
    }
    return "auto";
}

// Names the kind along with the value: a colour of 255, 0, 16 becomes "Color((255, 0, 16))". Each
// dereference relies on kind() agreeing with the stored alternative.
std::string debug_string(const OptionValue& value) {
    switch (value.kind()) {
        case OptionValue::Kind::Boolean:
            return fmt::format("Boolean({})", *value.as_boolean());
        case OptionValue::Kind::Color: {
            Rgb c = *value.as_color();
            return fmt::format("Color(({}, {}, {}))", c.r, c.g, c.b);
        }
        case OptionValue::Kind::TimeFormat:
            return fmt::format("TimeFormat({})", debug_name(*value.as_time_format()));
        case OptionValue::Kind::Number:
            return fmt::format("Number({})", *value.as_number());
    }
    return {};
}

}  // namespace horavelle_core::settings
