/*
 * Makes the errors of the expression language and reads values as an expected kind. The tokenizer,
 * the tree builder and the operators call the factories here, so each failure has one wording
 * whoever detects it. The as_ functions query a value through its if_ accessors and return either
 * the content or the matching expected_ error, already wrapped in std::unexpected. No state is
 * kept between calls, and no reader changes the value it is given.
 */
#include "metadata/formula/expression/messages.hpp"

#include <fmt/format.h>

namespace horavelle_core::metadata::formula::expression::detail {
namespace {

// Puts the separator before each name but the first, so two types read as "[A, B]", one as "[A]"
// and an empty list as "[]".
std::string type_list(std::initializer_list<ValueType> types) {
    std::string out = "[";
    bool first = true;
    for (ValueType type : types) {
        if (!first) out += ", ";
        first = false;
        out += type_name(type);
    }
    out += ']';
    return out;
}

}  // namespace

// The wording does not adapt to the count: a negation without an operand gives "An operator
// expected 1 arguments, but got 0."
Error wrong_operand_count(std::size_t expected_count, std::size_t actual) {
    return Error::message(fmt::format("An operator expected {} arguments, but got {}.", expected_count, actual));
}
// This and the other expected_ errors show the value through debug_string, while the arithmetic
// errors further down use display_string.
Error expected_string(const Value& actual) {
    return Error::message(fmt::format("Expected a Value::String, but got {}.", actual.debug_string()));
}
Error expected_int(const Value& actual) {
    return Error::message(fmt::format("Expected a Value::Int, but got {}.", actual.debug_string()));
}
Error expected_number(const Value& actual) {
    return Error::message(fmt::format("Expected a Value::Float or Value::Int, but got {}.", actual.debug_string()));
}
Error expected_number_or_string(const Value& actual) {
    return Error::message(
        fmt::format("Expected a Value::Number or a Value::String, but got {}.", actual.debug_string()));
}
Error expected_boolean(const Value& actual) {
    return Error::message(fmt::format("Expected a Value::Boolean, but got {}.", actual.debug_string()));
}
Error expected_tuple(const Value& actual) {
    return Error::message(fmt::format("Expected a Value::Tuple, but got {}.", actual.debug_string()));
}
Error expected_tuple_of_length(std::size_t length, const Value& actual) {
    return Error::message(
        fmt::format("Expected a Value::Tuple of length {}, but got {}.", length, actual.debug_string()));
}
Error expected_tuple_of_length_range(std::size_t minimum, std::size_t maximum, const Value& actual) {
    return Error::message(fmt::format("Expected a Value::Tuple of length {} to {}, but got {}.", minimum, maximum,
                                      actual.debug_string()));
}
// The accepted types are listed in the order the caller gives them.
Error expected_one_of(std::initializer_list<ValueType> types, const Value& actual) {
    return Error::message(fmt::format("Expected one of {}, but got {}.", type_list(types), actual.debug_string()));
}
Error wrong_type_combination(std::string_view operator_name, std::initializer_list<ValueType> types) {
    return Error::message(fmt::format("The operator {} was called with a wrong combination of types: {}",
                                      operator_name, type_list(types)));
}
Error function_not_found(std::string_view name) {
    return Error::message(fmt::format("Function identifier is not bound to anything by context: {}.", quoted(name)));
}
Error appended_to_leaf_node() { return Error::message("Tried to append a node to a leaf node."); }
Error unmatched_opening_parenthesis() { return Error::message("Found an unmatched opening parenthesis '('."); }
Error unmatched_closing_parenthesis() { return Error::message("Found an unmatched closing parenthesis ')'."); }
Error unmatched_double_quote() { return Error::message("Found an unmatched double quote '\"'"); }
// One message serves both sides of a bracket. The tree builder raises it for '1 (2)', where '('
// follows a value, and for '(1) 2', where a value follows ')'.
Error missing_operator_outside_of_brace() {
    return Error::message(
        "Found an opening parenthesis that is preceded by something that does not take any arguments on the right, "
        "or found a closing parenthesis that is succeeded by something that does not take any arguments on the left.");
}
// For 'a & b' the token is '&' and the next part is the single space the tokenizer reports for
// white space.
Error partial_token_followed_by(std::string_view token, std::string_view next) {
    return Error::message(fmt::format("Found a partial token '{}' that should not be followed by '{}'.", token, next));
}
// Raised for a '&' or '|' that is the last character of the text.
Error partial_token_at_end(std::string_view token) {
    return Error::message(
        fmt::format("Found a partial token '{}' that should be followed by another partial token.", token));
}
// The sequence includes its backslash; a backslash that ends the text is passed alone.
Error illegal_escape_sequence(std::string_view sequence) {
    return Error::message(fmt::format("Illegal escape sequence: {}", sequence));
}
Error invalid_index() { return Error::message("Tried to access a tuple or string at an invalid index"); }
Error context_not_mutable() { return Error::message("Cannot manipulate context"); }
Error unmatched_inline_comment() { return Error::custom("unmatched inline comment"); }
Error invalid_utf8() { return Error::custom("the formula is not valid UTF-8 text"); }
// The limit itself is still allowed: the builder raises this once its depth goes above
// max_nesting_depth.
Error nested_too_deeply() {
    return Error::custom(fmt::format("the formula nests brackets, operators or calls more than {} levels deep",
                                     max_nesting_depth));
}
// Callers pass the original operands rather than a result, because an overflowing or undefined
// operation has no result to show.
Error arithmetic_error(ArithmeticOperation operation, const Value& a, const Value& b) {
    const std::string x = a.display_string();
    const std::string y = b.display_string();
    switch (operation) {
        case ArithmeticOperation::Add: return Error::message(fmt::format("Error adding {} + {}", x, y));
        case ArithmeticOperation::Subtract: return Error::message(fmt::format("Error subtracting {} - {}", x, y));
        case ArithmeticOperation::Multiply: return Error::message(fmt::format("Error multiplying {} * {}", x, y));
        case ArithmeticOperation::Divide: return Error::message(fmt::format("Error dividing {} / {}", x, y));
        case ArithmeticOperation::Modulo: return Error::message(fmt::format("Error modulating {} % {}", x, y));
    }
    // Each enumerator returns from the switch, so only a value outside the enum gets here; the
    // return keeps the function from running off its end.
    return Error::message(fmt::format("Error adding {} + {}", x, y));
}
Error negation_error(const Value& a) { return Error::message(fmt::format("Error negating -{}", a.display_string())); }

// Converting an Int rounds it beyond 2^53: 9007199254740993 becomes 9007199254740992. Operators
// that must stay exact therefore test for two Ints themselves and do not use this result.
Result<double> as_number(const Value& value) {
    if (const double* f = value.if_float()) return *f;
    if (const std::int64_t* i = value.if_int()) return static_cast<double>(*i);
    return std::unexpected(expected_number(value));
}
// A Float is refused even when it has no fraction, so 2.0 is an error here and is not turned into
// 2.
Result<std::int64_t> as_int(const Value& value) {
    if (const std::int64_t* i = value.if_int()) return *i;
    return std::unexpected(expected_int(value));
}
// Returns a pointer to the text inside the value, not a copy, so the value must outlive the
// pointer and stay unchanged while it is used.
Result<const std::string*> as_string(const Value& value) {
    if (const std::string* s = value.if_string()) return s;
    return std::unexpected(expected_string(value));
}
// Nothing else counts as true or false: a number such as 0 or 1 is an error.
Result<bool> as_boolean(const Value& value) {
    if (const bool* b = value.if_boolean()) return *b;
    return std::unexpected(expected_boolean(value));
}
// As with as_string, the pointer refers to the tuple held by the value.
Result<const Value::Tuple*> as_tuple(const Value& value) {
    if (const Value::Tuple* t = value.if_tuple()) return t;
    return std::unexpected(expected_tuple(value));
}
// Fails in two ways: a value that is no tuple gets the plain tuple error, and only a tuple of
// another size gets the error that names the length.
Result<const Value::Tuple*> as_tuple_of_length(const Value& value, std::size_t length) {
    const Value::Tuple* t = value.if_tuple();
    if (!t) return std::unexpected(expected_tuple(value));
    if (t->size() != length) return std::unexpected(expected_tuple_of_length(length, value));
    return t;
}
Result<const Value::Tuple*> as_tuple_of_length_range(const Value& value, std::size_t minimum, std::size_t maximum) {
    const Value::Tuple* t = value.if_tuple();
    if (!t) return std::unexpected(expected_tuple(value));
    // Both bounds are included: with 2 and 3, tuples of two or three elements pass, while those of
    // one or four are refused.
    if (t->size() < minimum || t->size() > maximum) {
        return std::unexpected(expected_tuple_of_length_range(minimum, maximum, value));
    }
    return t;
}

}  // namespace horavelle_core::metadata::formula::expression::detail
