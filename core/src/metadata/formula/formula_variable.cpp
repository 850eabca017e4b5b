// Variable lookup for face formulas: the time variables first, then options.

#include "metadata/formula/formula_context.hpp"

namespace horavelle_core::metadata::formula {
namespace {

// Matches exactly, including case; any other key gives None, which leaves the name to the options.
TimeVariable time_variable_named(std::string_view key) {
    if (key == "hour") return TimeVariable::Hour;
    if (key == "hour12") return TimeVariable::Hour12;
    if (key == "minute") return TimeVariable::Minute;
    if (key == "second") return TimeVariable::Second;
    if (key == "millisecond") return TimeVariable::Millisecond;
    return TimeVariable::None;
}

std::uint32_t time_value(TimeVariable variable, const TimeOfDay& time) {
    switch (variable) {
        case TimeVariable::Hour: return time.hour;
        // Maps hours 0 to 23 onto 12, 1 to 11, 12, 1 to 11: hour 0 gives 11 % 12 + 1 = 12, and
        // hour 13 gives 24 % 12 + 1 = 1.
        case TimeVariable::Hour12: return (time.hour + 11) % 12 + 1;
        case TimeVariable::Minute: return time.minute;
        case TimeVariable::Second: return time.second;
        case TimeVariable::Millisecond: return time.millisecond;
        case TimeVariable::None: break;
    }
    return 0;
}

}  // namespace

VariableBinding bind_variable(std::string_view name, const OptionVariables& options) {
    // Only names with the prefix that translation writes for `$` can be bound; others get an empty
    // binding and so no value.
    if (name.size() < 2 || !name.starts_with("__")) return {};
    const std::string_view key = name.substr(2);
    // Both meanings are recorded, since whether a time is given is known only at evaluation. The
    // option pointer leads into storage held by `options`, which must outlive the binding.
    return VariableBinding{time_variable_named(key), options.find(key)};
}

std::optional<expression::Value> bound_value(const VariableBinding& binding, const std::optional<TimeOfDay>& time) {
    if (time && binding.time != TimeVariable::None) return expression::Value::int_(time_value(binding.time, *time));
    // Without a time, an option that shares a time variable's name becomes visible here.
    if (binding.option != nullptr) return *binding.option;
    return std::nullopt;
}

std::optional<expression::Value> formula_variable(std::string_view name, const std::optional<TimeOfDay>& time,
                                                  const OptionVariables& options) {
    // Binds the name afresh on each call, so it costs the lookups that a stored binding avoids.
    return bound_value(bind_variable(name, options), time);
}

}  // namespace horavelle_core::metadata::formula
