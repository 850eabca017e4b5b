#pragma once
// What the expression evaluator sees while a face formula is evaluated: the
// time variables (when a time is given), the face's options and the colour
// functions. Made on the caller's stack for every evaluation.

#include <cstdint>
#include <optional>
#include <span>

#include "horavelle_core/metadata/formula.hpp"

namespace horavelle_core::metadata::formula {

enum class TimeVariable : std::uint8_t { None, Hour, Hour12, Minute, Second, Millisecond };

// What a variable name of a formula stands for, found once when the formula is
// compiled, so that evaluating it every frame looks nothing up.
struct VariableBinding {
    TimeVariable time = TimeVariable::None;     // wins when a time is given
    const expression::Value* option = nullptr;  // in the option variables the formula holds
};

VariableBinding bind_variable(std::string_view name, const OptionVariables& options);

// The value of a bound variable at `time`, or none.
std::optional<expression::Value> bound_value(const VariableBinding& binding, const std::optional<TimeOfDay>& time);

class FormulaContext final : public expression::Context {
public:
    // `bindings` holds one binding per name of the formula's tree (Tree::names).
    FormulaContext(std::optional<TimeOfDay> time, const OptionVariables& options,
                   std::span<const VariableBinding> bindings)
        : time_(time), options_(options), bindings_(bindings) {}

    std::optional<expression::Value> variable(std::string_view name) const override {
        return formula_variable(name, time_, options_);
    }

    std::optional<expression::Value> variable_at(std::size_t slot, std::string_view name) const override {
        if (slot < bindings_.size()) return bound_value(bindings_[slot], time_);
        return variable(name);
    }

    std::optional<expression::Result<expression::Value>> call_function(
        std::string_view name, const expression::Value& argument) const override {
        return color_function(name, argument);
    }

private:
    std::optional<TimeOfDay> time_;
    const OptionVariables& options_;
    std::span<const VariableBinding> bindings_;
};

}  // namespace horavelle_core::metadata::formula
