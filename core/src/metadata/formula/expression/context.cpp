// The default answers of a context: a variable by its name, and no function.

#include "horavelle_core/metadata/formula/expression.hpp"

namespace horavelle_core::metadata::formula::expression {

std::optional<Value> Context::variable_at(std::size_t, std::string_view name) const { return variable(name); }

std::optional<Result<Value>> Context::call_function(std::string_view, const Value&) const { return std::nullopt; }

}  // namespace horavelle_core::metadata::formula::expression
