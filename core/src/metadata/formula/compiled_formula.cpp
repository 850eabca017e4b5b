// The compiled form of a face formula: the evaluator's tree of the translated
// text and the face's option variables, both fixed at compilation.

#include "horavelle_core/metadata/formula.hpp"

#include <fmt/format.h>
#include "metadata/formula/formula_context.hpp"

namespace horavelle_core::metadata::formula {
namespace {

// Turns formula text into a compiled object that can be evaluated repeatedly. translate_formula
// rewrites the text, builds the expression tree and hands both tree and options to a FaceFormula,
// which binds the tree's variable names once. Each evaluation then wraps the time, options and
// bindings in a fresh context, runs the tree and converts the result to a number, boolean or
// color. Build and evaluation errors are returned as text worded by formula_error_text.
std::expected<FormulaValue, std::string> to_formula_value(const expression::Value& value) {
    switch (value.type()) {
        case expression::ValueType::Float:
            return FormulaValue::number(*value.if_float());
        case expression::ValueType::Int:
            return FormulaValue::number(static_cast<double>(*value.if_int()));
        case expression::ValueType::Boolean:
            return FormulaValue::boolean(*value.if_boolean());
        case expression::ValueType::String: {
            const std::string& text = *value.if_string();
            if (!text.empty() && text.front() == '#') {
                // A '#' text that does not parse as a color falls through to the same error as
                // other text.
                if (const auto color = settings::parse_color(text)) return FormulaValue::color(*color);
            }
            return std::unexpected(fmt::format("gives the text {}, not a value", expression::quoted(text)));
        }
        case expression::ValueType::Tuple:
        case expression::ValueType::Empty:
            break;
    }
    return std::unexpected(std::string("gives no value"));
}

class FaceFormula final : public CompiledFormula {
public:
    FaceFormula(expression::Tree tree, OptionVariables options) : tree_(std::move(tree)), options_(std::move(options)) {
        // Bindings are made in the order of the tree's names, one for each, and must keep that
        // order because the evaluator asks for a variable by its index.
        const auto names = tree_.names();
        bindings_.reserve(names.size());
        // Binds against the member, not the parameter, which has been moved from by now.
        for (const std::string& name : names) bindings_.push_back(bind_variable(name, options_));
    }

    std::expected<FormulaValue, std::string> evaluate(std::optional<TimeOfDay> time) const override {
        const FormulaContext context(time, options_, bindings_);
        const auto value = tree_.evaluate(context);
        if (!value) return std::unexpected(formula_error_text(value.error()));
        return to_formula_value(*value);
    }

    bool uses(std::string_view variable) const override {
        // Variables carry a "__" prefix inside the tree, so asking for "hour" looks up "__hour".
        std::string identifier = "__";
        identifier += variable;
        return tree_.reads_or_assigns(identifier);
    }

private:
    expression::Tree tree_;
    // The face's table, shared with its other formulas; the bindings point into it.
    OptionVariables options_;
    std::vector<VariableBinding> bindings_;
};

}  // namespace

std::expected<std::unique_ptr<CompiledFormula>, std::string> translate_formula(std::string_view text,
                                                                              const OptionVariables& options) {
    auto tree = expression::Tree::build(translate_formula_text(text));
    if (!tree) return std::unexpected(formula_error_text(tree.error()));
    return std::make_unique<FaceFormula>(std::move(*tree), options);
}

std::expected<std::unique_ptr<CompiledFormula>, std::string> translate_formula(std::string_view text,
                                                                              const settings::SettingsMap& options) {
    return translate_formula(text, OptionVariables(options));
}

}  // namespace horavelle_core::metadata::formula
