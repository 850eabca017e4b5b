/*
 * Gives each failure of the language one factory, so that its wording lives in a single place. A
 * factory only makes the Error; the caller wraps it in std::unexpected or stores it, as the tree
 * builder does. The as_ readers do that wrapping themselves, so a caller can pass their error on.
 */
#pragma once
// The messages of the expression language, and the checked reads of a value
// of an expected kind that produce them.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "horavelle_core/metadata/formula/expression.hpp"

namespace horavelle_core::metadata::formula::expression::detail {

Error wrong_operand_count(std::size_t expected, std::size_t actual);
Error expected_string(const Value& actual);
Error expected_int(const Value& actual);
Error expected_number(const Value& actual);
Error expected_number_or_string(const Value& actual);
Error expected_boolean(const Value& actual);
Error expected_tuple(const Value& actual);
Error expected_tuple_of_length(std::size_t length, const Value& actual);
Error expected_tuple_of_length_range(std::size_t minimum, std::size_t maximum, const Value& actual);
Error expected_one_of(std::initializer_list<ValueType> types, const Value& actual);
// The types are given in operand order, left before right.
Error wrong_type_combination(std::string_view operator_name, std::initializer_list<ValueType> types);
Error function_not_found(std::string_view name);
Error appended_to_leaf_node();
Error unmatched_opening_parenthesis();
Error unmatched_closing_parenthesis();
Error unmatched_double_quote();
Error missing_operator_outside_of_brace();
Error partial_token_followed_by(std::string_view token, std::string_view next);
Error partial_token_at_end(std::string_view token);
Error illegal_escape_sequence(std::string_view sequence);
Error invalid_index();
Error context_not_mutable();
Error unmatched_inline_comment();
Error invalid_utf8();
Error nested_too_deeply();
// Selects the verb and sign of an arithmetic_error. Power has no entry because it is computed in
// floats without an overflow check, and negation has its own error.
enum class ArithmeticOperation { Add, Subtract, Multiply, Divide, Modulo };
Error arithmetic_error(ArithmeticOperation operation, const Value& a, const Value& b);
Error negation_error(const Value& a);

// Checked reads: the content, or the matching "Expected ..." error.
Result<double> as_number(const Value& value);  // an Int is converted
// Does not convert: a Float is an error, unlike an Int in as_number.
Result<std::int64_t> as_int(const Value& value);
// The pointer is never null on success and refers into the value, as do those of the tuple reads.
Result<const std::string*> as_string(const Value& value);
Result<bool> as_boolean(const Value& value);
Result<const Value::Tuple*> as_tuple(const Value& value);
Result<const Value::Tuple*> as_tuple_of_length(const Value& value, std::size_t length);
// Both minimum and maximum are allowed lengths.
Result<const Value::Tuple*> as_tuple_of_length_range(const Value& value, std::size_t minimum, std::size_t maximum);

}  // namespace horavelle_core::metadata::formula::expression::detail
