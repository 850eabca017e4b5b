#pragma once
// The size formula of the first metadata block: percent of the window.

#include <optional>

#include "horavelle_core/metadata/formula.hpp"
#include "horavelle_platform/xml.hpp"

namespace horavelle_core::metadata::parser::detail {

// The compiled `size` of the first block, or nothing (logged when the
// attribute is there but cannot be used).
std::optional<formula::ValueExpression> read_size(const horavelle_platform::xml::Document& document,
                                                  const formula::OptionVariables& options);

}  // namespace horavelle_core::metadata::parser::detail
