#pragma once
// What the expression evaluator sees while a face formula is evaluated: the
// time variables (when a time is given), the face's options and the colour
// functions. Made on the caller's stack for every evaluation.

#include <optional>
#include <span>

#include "horavelle_core/metadata/formula.hpp"

namespace horavelle_core::metadata::formula {

class FormulaContext final : public expression::Context {
public:
    FormulaContext(std::optional<TimeOfDay> time, std::span<const OptionVariable> options)
        : time_(time), options_(options) {}

    std::optional<expression::Value> variable(std::string_view name) const override {
        return formula_variable(name, time_, options_);
    }

    std::optional<expression::Result<expression::Value>> call_function(
        std::string_view name, const expression::Value& argument) const override {
        return color_function(name, argument);
    }

private:
    std::optional<TimeOfDay> time_;
    std::span<const OptionVariable> options_;
};

}  // namespace horavelle_core::metadata::formula
