// Face options bound as formula variables.

#include "horavelle_core/metadata/formula.hpp"

#include <algorithm>
#include <functional>

namespace horavelle_core::metadata::formula {

std::vector<OptionVariable> option_variables(const settings::SettingsMap& options) {
    using Kind = settings::OptionValue::Kind;
    std::vector<OptionVariable> variables;
    variables.reserve(options.size());
    for (const auto& [key, option] : options) {
        expression::Value value;
        switch (option.kind()) {
            case Kind::Boolean:
                value = expression::Value::boolean(*option.as_boolean());
                break;
            case Kind::Color:
                // The same text a bare colour literal becomes, so the two compare equal.
                value = expression::Value::string(settings::format_color(*option.as_color()));
                break;
            case Kind::TimeFormat:
                value = expression::Value::int_(*option.as_time_format() == settings::HourFormat::Hours12 ? 12 : 24);
                break;
            case Kind::Number:
                value = expression::Value::int_(*option.as_number());
                break;
        }
        variables.push_back(OptionVariable{key, std::move(value)});
    }
    return variables;
}

OptionVariables::OptionVariables(const settings::SettingsMap& options)
    : variables_(std::make_shared<const std::vector<OptionVariable>>(option_variables(options))) {}

// The variables follow the settings map's key order (bytes compared as
// unsigned), which is the order string_view compares in; a map has each key once.
const expression::Value* OptionVariables::find(std::string_view name) const {
    const auto key_of = [](const OptionVariable& variable) -> std::string_view { return variable.name; };
    const auto it = std::ranges::lower_bound(*variables_, name, std::less<>{}, key_of);
    if (it == variables_->end() || it->name != name) return nullptr;
    return &it->value;
}

}  // namespace horavelle_core::metadata::formula
