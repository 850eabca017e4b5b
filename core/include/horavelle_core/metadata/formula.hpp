#pragma once
// Face formulas: the face syntax ('$' variables, operator words, bare colours)
// translated into the expression language, compiled once with the face's option
// values bound as variables, and evaluated at a time of day.
//
//     auto angle = compile_formula("$hour12 * 30", options);   // or an error text
//     float degrees = evaluate_number(*angle, now);             // never fails
//
// Failures are texts for face authors: "formula '{}' does not parse: {}" at
// compilation, "formula '{}' fails: {}" at evaluation. Nothing here logs.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "horavelle_core/metadata/formula/color.hpp"
#include "horavelle_core/metadata/formula/expression.hpp"
#include "horavelle_core/settings.hpp"
#include "horavelle_core/time_of_day.hpp"

namespace horavelle_core::metadata::formula {

// The value of a formula: a number, true or false, or a colour.
class FormulaValue {
public:
    enum class Kind : std::uint8_t { Number = 0, Boolean = 1, Color = 2 };

    static FormulaValue number(double value) { return FormulaValue(Storage(std::in_place_index<0>, value)); }
    static FormulaValue boolean(bool value) { return FormulaValue(Storage(std::in_place_index<1>, value)); }
    static FormulaValue color(settings::Rgb value) { return FormulaValue(Storage(std::in_place_index<2>, value)); }

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    std::optional<double> as_number() const;
    std::optional<bool> as_boolean() const;
    std::optional<settings::Rgb> as_color() const;

    // Same kind and same content; numbers compare numerically (0 equals -0,
    // a not-a-number equals nothing, not even itself).
    friend bool operator==(const FormulaValue&, const FormulaValue&) = default;

private:
    using Storage = std::variant<double, bool, settings::Rgb>;
    explicit FormulaValue(Storage value) : value_(value) {}
    Storage value_;
};

// "a number", "true or false", "a color".
std::string_view kind_name(FormulaValue::Kind kind);
// "Number(1.5)", "Number(8.0)", "Boolean(true)", "Color((255, 0, 0))".
std::string debug_string(const FormulaValue& value);

// One face option bound as a formula variable (read as '$' + name).
struct OptionVariable {
    std::string name;  // the option key, without prefix
    expression::Value value;

    friend bool operator==(const OptionVariable&, const OptionVariable&) = default;
};

// One entry per option, in the map's key order: Boolean -> boolean, Color ->
// "#rrggbb" string, TimeFormat -> 12 for Hours12 else 24, Number -> whole number.
std::vector<OptionVariable> option_variables(const settings::SettingsMap& options);

// The option variables of one face, made once when the face is read and shared
// by all its formulas: a face may have many options and many formulas, and no
// formula keeps a copy of its own. Copies share one list, which never changes
// once made.
class OptionVariables {
public:
    explicit OptionVariables(const settings::SettingsMap& options);

    // In the map's key order, one per key.
    std::span<const OptionVariable> variables() const { return *variables_; }
    // The value of the option whose key is `name`, or null; it lives as long
    // as these variables or any copy of them.
    const expression::Value* find(std::string_view name) const;

private:
    std::shared_ptr<const std::vector<OptionVariable>> variables_;
};

// A compiled formula; immutable, may be evaluated from several threads at once.
class CompiledFormula {
public:
    virtual ~CompiledFormula() = default;
    // The formula's value at `time`; without a time only the option variables
    // exist. The error is the reason alone, without the formula text.
    virtual std::expected<FormulaValue, std::string> evaluate(std::optional<TimeOfDay> time) const = 0;
    // Whether the formula reads or assigns the variable (name without '$').
    virtual bool uses(std::string_view variable) const = 0;
};

// One compiled face formula: its text as written and the shared compiled form.
// Copies share the text and the compiled formula (thread-safe reference
// counts), so the many elements that one formula may serve hold it once.
class ValueExpression {
public:
    // The empty formula "", which gives no value.
    ValueExpression();
    ValueExpression(std::string text, std::shared_ptr<const CompiledFormula> compiled);

    const std::string& text() const { return *text_; }
    const CompiledFormula& compiled() const { return *compiled_; }

    // Shorthands for compiled().evaluate() and compiled().uses().
    std::expected<FormulaValue, std::string> evaluate(std::optional<TimeOfDay> time) const {
        return compiled_->evaluate(time);
    }
    bool uses(std::string_view variable) const { return compiled_->uses(variable); }

    // ValueExpression("$hour * 30"): the text quoted and escaped.
    std::string debug_string() const;

    // Compares the texts; formulas of one face share one set of option values.
    friend bool operator==(const ValueExpression& a, const ValueExpression& b) { return a.text() == b.text(); }

private:
    std::shared_ptr<const std::string> text_;
    std::shared_ptr<const CompiledFormula> compiled_;
};

// The face syntax rewritten into the expression language: '$name' -> '__name',
// the words and/or/not/lt/le/gt/ge -> " && " ... " >= ", a bare #rrggbb -> a
// lower-case string literal; string literals are left alone.
std::string translate_formula_text(std::string_view text);

// Translates and builds the formula with the options bound; the error is the
// reason as a face text (see formula_error_text). The formula's option names
// are looked up here, once.
std::expected<std::unique_ptr<CompiledFormula>, std::string> translate_formula(std::string_view text,
                                                                              const OptionVariables& options);
// The same with a table of its own, for a formula that is compiled alone.
std::expected<std::unique_ptr<CompiledFormula>, std::string> translate_formula(std::string_view text,
                                                                              const settings::SettingsMap& options);

// Translates, builds and tries the formula once at midnight. Errors:
// "formula '{}' does not parse: {}" and "formula '{}' fails: {}". Every
// formula of a face is compiled with the face's one table.
std::expected<ValueExpression, std::string> compile_formula(std::string_view text, const OptionVariables& options);
// The same with a table of its own, for a formula that is compiled alone.
std::expected<ValueExpression, std::string> compile_formula(std::string_view text,
                                                           const settings::SettingsMap& options);

// The value at `time`, or "formula '{}' fails: {}".
std::expected<FormulaValue, std::string> evaluate_formula(const ValueExpression& expression, const TimeOfDay& time);

// The value at `time` as a 32-bit float for drawing: a number as it is (to
// nearest), true 1, false 0, a colour or a failure 0. Never fails, never logs.
float evaluate_number(const ValueExpression& expression, const TimeOfDay& time);

// An evaluator error as face authors read it: "unknown variable $x",
// "unknown name x: variables are written with $, such as $hour", or the
// evaluator's message with every "__" shown as "$".
std::string formula_error_text(const expression::Error& error);

// A variable as formulas see it: "__hour", "__hour12", "__minute", "__second"
// and "__millisecond" when a time is given (these win over options), else the
// option whose key is the name after "__"; none otherwise.
std::optional<expression::Value> formula_variable(std::string_view name, const std::optional<TimeOfDay>& time,
                                                  const OptionVariables& options);

}  // namespace horavelle_core::metadata::formula

template <>
struct fmt::formatter<horavelle_core::metadata::formula::ValueExpression> : fmt::formatter<std::string> {
    auto format(const horavelle_core::metadata::formula::ValueExpression& value, fmt::format_context& ctx) const {
        return fmt::formatter<std::string>::format(value.debug_string(), ctx);
    }
};

template <>
struct fmt::formatter<horavelle_core::metadata::formula::FormulaValue> : fmt::formatter<std::string> {
    auto format(const horavelle_core::metadata::formula::FormulaValue& value, fmt::format_context& ctx) const {
        return fmt::formatter<std::string>::format(horavelle_core::metadata::formula::debug_string(value), ctx);
    }
};
