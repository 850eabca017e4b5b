#pragma once
// The children of the metadata block that make clock elements and rules.

#include <string_view>
#include <utility>

#include "horavelle_core/metadata/model.hpp"
#include "horavelle_core/metadata/formula.hpp"
#include "horavelle_platform/xml.hpp"

namespace horavelle_core::metadata::parser::detail {

// Reads one child of a block: a clock element, a rule, a digital clock, or a
// refused child logged as "<tag id="..."> ignored: reason". `option` children
// are passed over (they were read with the options).
void read_clock_child(const horavelle_platform::xml::Document& document, horavelle_platform::xml::NodeId child,
                      const formula::OptionVariables& options, FaceMetadata& out);

// A formula compiled with the face's options and its value at midnight, or
// the compile or evaluation error.
std::expected<std::pair<ValueExpression, formula::FormulaValue>, std::string> compile_at_midnight(
    std::string_view text, const formula::OptionVariables& options);

}  // namespace horavelle_core::metadata::parser::detail
