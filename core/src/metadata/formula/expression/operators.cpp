// The operators of the language: whole numbers stay whole and never wrap,
// floats where a float takes part.

#include <cmath>
#include <limits>

#include "metadata/formula/expression/messages.hpp"
#include "metadata/formula/expression/program.hpp"

namespace horavelle_core::metadata::formula::expression::detail {
namespace {

// The one whole number whose positive counterpart does not fit in 64 bits, which is why negating
// it, or dividing it by -1, needs a check of its own.
constexpr std::int64_t int_min = std::numeric_limits<std::int64_t>::min();

// The entry test of add and compare. Booleans, tuples and the empty value fail it.
bool is_number_or_string(const Value& v) {
    return v.type() == ValueType::Float || v.type() == ValueType::Int || v.type() == ValueType::String;
}

// Takes `a` over: a text joined to it grows it in place, so that a long chain
// of joined texts costs its length once, not once per join.
Result<Value> add(Value& a, const Value& b) {
    // The left operand is tested first, so when both are unsuitable the error names the left one.
    if (!is_number_or_string(a)) return std::unexpected(expected_number_or_string(a));
    if (!is_number_or_string(b)) return std::unexpected(expected_number_or_string(b));
    std::string* sa = a.if_string();
    const std::string* sb = b.if_string();
    if (sa && sb) {
        sa->append(*sb);
        // The parameter is a reference, so without the move the joined text would be copied, and
        // the saving from growing it in place would be lost.
        return std::move(a);
    }
    // A text and a number are not joined by converting either: "a" + 1 is an error.
    if (sa || sb) return std::unexpected(wrong_type_combination("Add", {a.type(), b.type()}));
    const std::int64_t* ia = a.if_int();
    const std::int64_t* ib = b.if_int();
    if (ia && ib) {
        std::int64_t sum = 0;
        // The builtin reports overflow instead of running into undefined signed arithmetic:
        // 9223372036854775807 + 1 gives the error, not a negative number.
        if (__builtin_add_overflow(*ia, *ib, &sum)) return std::unexpected(arithmetic_error(ArithmeticOperation::Add, a, b));
        return Value::int_(sum);
    }
    // Both operands passed the entry test and neither is a text here, so both reads hold a number
    // and can be dereferenced unchecked.
    return Value::float_(*as_number(a) + *as_number(b));
}

// Both operands must be numbers; two whole numbers go to `whole`, others to `floating`.
template <typename Whole, typename Floating>
Result<Value> arithmetic(const Value& a, const Value& b, Whole whole, Floating floating) {
    // These reads double as the type check, left before right. For two whole numbers the converted
    // values go unused.
    const auto x = as_number(a);
    if (!x) return std::unexpected(x.error());
    const auto y = as_number(b);
    if (!y) return std::unexpected(y.error());
    const std::int64_t* ia = a.if_int();
    const std::int64_t* ib = b.if_int();
    // Whole numbers go on unconverted, since a detour through double would round those beyond
    // 2^53.
    if (ia && ib) return whole(*ia, *ib);
    return Value::float_(floating(*x, *y));
}

Result<Value> subtract(const Value& a, const Value& b) {
    return arithmetic(
        a, b,
        [&](std::int64_t x, std::int64_t y) -> Result<Value> {
            std::int64_t r = 0;
            if (__builtin_sub_overflow(x, y, &r)) return std::unexpected(arithmetic_error(ArithmeticOperation::Subtract, a, b));
            return Value::int_(r);
        },
        [](double x, double y) { return x - y; });
}

Result<Value> multiply(const Value& a, const Value& b) {
    return arithmetic(
        a, b,
        [&](std::int64_t x, std::int64_t y) -> Result<Value> {
            std::int64_t r = 0;
            // For example 4294967296 * 4294967296 is 2^64 and ends in the error.
            if (__builtin_mul_overflow(x, y, &r)) return std::unexpected(arithmetic_error(ArithmeticOperation::Multiply, a, b));
            return Value::int_(r);
        },
        [](double x, double y) { return x * y; });
}

Result<Value> divide(const Value& a, const Value& b) {
    return arithmetic(
        a, b,
        [&](std::int64_t x, std::int64_t y) -> Result<Value> {
            // Both cases are undefined in C++ and must be caught before the division. Otherwise
            // the quotient is cut towards zero: -7 / 2 gives -3. Floats skip this test, so 1.0 / 0
            // gives an infinity.
            if (y == 0 || (x == int_min && y == -1)) return std::unexpected(arithmetic_error(ArithmeticOperation::Divide, a, b));
            return Value::int_(x / y);
        },
        [](double x, double y) { return x / y; });
}

Result<Value> modulo(const Value& a, const Value& b) {
    return arithmetic(
        a, b,
        [&](std::int64_t x, std::int64_t y) -> Result<Value> {
            // The smallest number modulo -1 is refused as well, because C++ leaves it undefined
            // along with the quotient. The remainder takes the sign of the left operand: -7 % 2
            // gives -1.
            if (y == 0 || (x == int_min && y == -1)) return std::unexpected(arithmetic_error(ArithmeticOperation::Modulo, a, b));
            return Value::int_(x % y);
        },
        [](double x, double y) { return std::fmod(x, y); });
}

// The result is a Float even for two whole numbers, so 2 ^ 3 gives 8 as a Float, and a result too
// large becomes an infinity, not an error.
Result<Value> power(const Value& a, const Value& b) {
    const auto x = as_number(a);
    if (!x) return std::unexpected(x.error());
    const auto y = as_number(b);
    if (!y) return std::unexpected(y.error());
    return Value::float_(std::pow(*x, *y));
}

Result<Value> negate(const Value& a) {
    if (const std::int64_t* i = a.if_int()) {
        // Must come before the minus, which would overflow for this one value.
        if (*i == int_min) return std::unexpected(negation_error(a));
        return Value::int_(-*i);
    }
    if (const double* f = a.if_float()) return Value::float_(-*f);
    return std::unexpected(expected_number(a));
}

// <, >, <=, >=: texts byte by byte, whole numbers as such, other numbers as floats.
template <typename Compare>
Result<Value> compare(const Value& a, const Value& b, Compare holds) {
    if (!is_number_or_string(a)) return std::unexpected(expected_number_or_string(a));
    if (!is_number_or_string(b)) return std::unexpected(expected_number_or_string(b));
    const std::string* sa = a.if_string();
    const std::string* sb = b.if_string();
    // compare() gives a negative, zero or positive number, and testing it against 0 with the same
    // predicate orders the texts: "abc" < "abd" becomes a negative number < 0, which is true.
    if (sa && sb) return Value::boolean(holds(sa->compare(*sb), 0));
    const std::int64_t* ia = a.if_int();
    const std::int64_t* ib = b.if_int();
    // Compared as integers so that 9007199254740993 > 9007199254740992 holds; as doubles the two
    // would be equal.
    if (ia && ib) return Value::boolean(holds(*ia, *ib));
    const auto x = as_number(a);
    if (!x) return std::unexpected(x.error());
    const auto y = as_number(b);
    if (!y) return std::unexpected(y.error());
    // With a NaN on either side all four comparisons give false.
    return Value::boolean(holds(*x, *y));
}

// Both operands are already evaluated and both must be booleans, so there is no short circuit:
// 'false && 1' is an error, not false.
template <typename Combine>
Result<Value> logic(const Value& a, const Value& b, Combine combine) {
    const auto x = as_boolean(a);
    if (!x) return std::unexpected(x.error());
    const auto y = as_boolean(b);
    if (!y) return std::unexpected(y.error());
    return Value::boolean(combine(*x, *y));
}

// Meant for the operators with a fixed count; apply_operator deals with Assign, Tuple and Chain
// before asking.
std::size_t expected_operands(Operator op) {
    switch (op) {
        case Operator::Negate:
        case Operator::Not:
            return 1;
        default:
            return 2;
    }
}

}  // namespace

// Works in two steps: operators that take any number of operands return from the first switch, and
// the rest pass a count check before the second one indexes the span. Operands may be left
// moved-from, so the caller must not read them afterwards.
Result<Value> apply_operator(Operator op, std::span<Value> v) {
    switch (op) {
        case Operator::Assign:
            return std::unexpected(context_not_mutable());
        case Operator::Tuple:
            return Value::tuple(Value::Tuple(std::make_move_iterator(v.begin()), std::make_move_iterator(v.end())));
        case Operator::Chain:
            // A chain yields its last part and drops the others. Taking back() of an empty span
            // would be undefined, hence the check.
            if (v.empty()) return std::unexpected(wrong_operand_count(1, 0));
            return std::move(v.back());
        default:
            break;
    }
    // The builder emits operators with operands missing, so '1 +' arrives as an Add with one value
    // and is reported here, at evaluation. The check also keeps v[0] and v[1] below within the
    // span.
    if (v.size() != expected_operands(op)) return std::unexpected(wrong_operand_count(expected_operands(op), v.size()));
    switch (op) {
        case Operator::Add: return add(v[0], v[1]);
        case Operator::Subtract: return subtract(v[0], v[1]);
        case Operator::Multiply: return multiply(v[0], v[1]);
        case Operator::Divide: return divide(v[0], v[1]);
        case Operator::Modulo: return modulo(v[0], v[1]);
        case Operator::Power: return power(v[0], v[1]);
        case Operator::Negate: return negate(v[0]);
        // Equality accepts operands of any type and leaves the decision to Value's own ==, so
        // unlike the ordering operators it reports no type error.
        case Operator::Equal: return Value::boolean(v[0] == v[1]);
        case Operator::NotEqual: return Value::boolean(!(v[0] == v[1]));
        case Operator::Greater: return compare(v[0], v[1], [](auto x, auto y) { return x > y; });
        case Operator::Less: return compare(v[0], v[1], [](auto x, auto y) { return x < y; });
        case Operator::GreaterEqual: return compare(v[0], v[1], [](auto x, auto y) { return x >= y; });
        case Operator::LessEqual: return compare(v[0], v[1], [](auto x, auto y) { return x <= y; });
        case Operator::And: return logic(v[0], v[1], [](bool x, bool y) { return x && y; });
        case Operator::Or: return logic(v[0], v[1], [](bool x, bool y) { return x || y; });
        case Operator::Not: {
            const auto x = as_boolean(v[0]);
            if (!x) return std::unexpected(x.error());
            return Value::boolean(!*x);
        }
        default:
            return std::unexpected(wrong_operand_count(0, v.size()));
    }
}

}  // namespace horavelle_core::metadata::formula::expression::detail
