// Compiling face formulas into shared value expressions, and evaluating them.

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "horavelle_core/metadata/formula.hpp"

namespace horavelle_core::metadata::formula {
namespace {

// What a default-made expression holds: the empty formula, which gives no value.
class EmptyFormula final : public CompiledFormula {
public:
    std::expected<FormulaValue, std::string> evaluate(std::optional<TimeOfDay>) const override {
        return std::unexpected(std::string("gives no value"));
    }
    bool uses(std::string_view) const override { return false; }
};

const std::shared_ptr<const CompiledFormula>& empty_formula() {
    static const std::shared_ptr<const CompiledFormula> formula = std::make_shared<EmptyFormula>();
    return formula;
}

const std::shared_ptr<const std::string>& empty_text() {
    static const std::shared_ptr<const std::string> text = std::make_shared<const std::string>();
    return text;
}

// Round to nearest like the hardware does, spelled out: values past the
// largest float become an infinity of the same sign.
float to_float(double value) {
    constexpr double largest = std::numeric_limits<float>::max();
    // Half a unit in the last place above the largest float: from there on, rounding gives infinity.
    constexpr double rounds_to_infinity = largest + 0x1p103;
    if (std::isfinite(value) && std::fabs(value) > largest) {
        const float magnitude =
            std::fabs(value) >= rounds_to_infinity ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::max();
        return value < 0 ? -magnitude : magnitude;
    }
    return static_cast<float>(value);
}

}  // namespace

ValueExpression::ValueExpression() : text_(empty_text()), compiled_(empty_formula()) {}

ValueExpression::ValueExpression(std::string text, std::shared_ptr<const CompiledFormula> compiled)
    : text_(std::make_shared<const std::string>(std::move(text))),
      compiled_(compiled ? std::move(compiled) : empty_formula()) {}

std::string ValueExpression::debug_string() const { return "ValueExpression(" + expression::quoted(*text_) + ")"; }

std::expected<ValueExpression, std::string> compile_formula(std::string_view text, const OptionVariables& options) {
    auto compiled = translate_formula(text, options);
    if (!compiled) return std::unexpected(fmt::format("formula '{}' does not parse: {}", text, compiled.error()));
    ValueExpression expression(std::string(text), std::shared_ptr<const CompiledFormula>(std::move(*compiled)));
    // A trial at midnight refuses formulas that cannot be evaluated at all.
    const auto trial = expression.evaluate(TimeOfDay{});
    if (!trial) return std::unexpected(fmt::format("formula '{}' fails: {}", text, trial.error()));
    return expression;
}

std::expected<ValueExpression, std::string> compile_formula(std::string_view text,
                                                           const settings::SettingsMap& options) {
    return compile_formula(text, OptionVariables(options));
}

std::expected<FormulaValue, std::string> evaluate_formula(const ValueExpression& expression, const TimeOfDay& time) {
    auto value = expression.evaluate(time);
    if (!value) return std::unexpected(fmt::format("formula '{}' fails: {}", expression.text(), value.error()));
    return value;
}

float evaluate_number(const ValueExpression& expression, const TimeOfDay& time) {
    const auto value = expression.evaluate(time);
    if (!value) return 0.0f;
    if (const auto number = value->as_number()) return to_float(*number);
    if (const auto truth = value->as_boolean()) return *truth ? 1.0f : 0.0f;
    return 0.0f;
}

}  // namespace horavelle_core::metadata::formula
