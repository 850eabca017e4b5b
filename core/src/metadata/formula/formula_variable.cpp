// Variable lookup for face formulas: the time variables first, then options.

#include "horavelle_core/metadata/formula.hpp"

namespace horavelle_core::metadata::formula {

std::optional<expression::Value> formula_variable(std::string_view name, const std::optional<TimeOfDay>& time,
                                                  std::span<const OptionVariable> options) {
    if (name.size() < 2 || !name.starts_with("__")) return std::nullopt;
    const std::string_view key = name.substr(2);
    if (time) {
        const auto whole = [](std::uint32_t value) { return expression::Value::int_(value); };
        if (key == "hour") return whole(time->hour);
        if (key == "hour12") return whole((time->hour + 11) % 12 + 1);
        if (key == "minute") return whole(time->minute);
        if (key == "second") return whole(time->second);
        if (key == "millisecond") return whole(time->millisecond);
    }
    for (const OptionVariable& option : options) {
        if (option.name == key) return option.value;
    }
    return std::nullopt;
}

}  // namespace horavelle_core::metadata::formula
