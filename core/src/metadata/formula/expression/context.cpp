// The default answer of a context to a function call: no such function.

#include "horavelle_core/metadata/formula/expression.hpp"

namespace horavelle_core::metadata::formula::expression {

std::optional<Result<Value>> Context::call_function(std::string_view, const Value&) const { return std::nullopt; }

}  // namespace horavelle_core::metadata::formula::expression
