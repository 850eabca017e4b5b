// Formula values, their kind names and debug form.

#include <fmt/format.h>

#include "horavelle_core/metadata/formula.hpp"
#include "metadata/formula/expression/float_text.hpp"

namespace horavelle_core::metadata::formula {

// The alternatives are picked by index: 0 is the number, 1 the boolean and 2 the colour, so
// reordering the variant would break these three accessors. None of them converts: a value holding
// true gives no number, not 1.
std::optional<double> FormulaValue::as_number() const {
    if (const double* v = std::get_if<0>(&value_)) return *v;
    return std::nullopt;
}

std::optional<bool> FormulaValue::as_boolean() const {
    if (const bool* v = std::get_if<1>(&value_)) return *v;
    return std::nullopt;
}

std::optional<settings::Rgb> FormulaValue::as_color() const {
    if (const settings::Rgb* v = std::get_if<2>(&value_)) return *v;
    return std::nullopt;
}

// Phrases with their article, ready to be put into a sentence.
std::string_view kind_name(FormulaValue::Kind kind) {
    switch (kind) {
        case FormulaValue::Kind::Number: return "a number";
        case FormulaValue::Kind::Boolean: return "true or false";
        case FormulaValue::Kind::Color: return "a color";
    }
    return "a number";
}

std::string debug_string(const FormulaValue& value) {
    if (const auto number = value.as_number()) {
        return "Number(" + expression::detail::float_debug_text(*number) + ")";
    }
    if (const auto truth = value.as_boolean()) return fmt::format("Boolean({})", *truth);
    // Number and boolean are ruled out above, which is why the colour is dereferenced without a
    // check.
    const settings::Rgb color = *value.as_color();
    return fmt::format("Color(({}, {}, {}))", color.r, color.g, color.b);
}

}  // namespace horavelle_core::metadata::formula
