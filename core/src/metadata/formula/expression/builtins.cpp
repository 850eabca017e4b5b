// The built-in functions of the language, looked up by exact name.

#include <glib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_set>

#include "metadata/formula/expression/messages.hpp"
#include "metadata/formula/expression/utf8.hpp"

namespace horavelle_core::metadata::formula::expression {
namespace {

using detail::as_boolean;
using detail::as_int;
using detail::as_number;
using detail::as_string;
using detail::as_tuple;
using detail::as_tuple_of_length;
using detail::as_tuple_of_length_range;

using Function = Result<Value> (*)(const Value&);
using MathFunction = double (*)(double);

// Runs the functions that a formula can call by name, from min and contains to str::substring and
// math::pow. Each takes a single Value; a function of several parameters unpacks it as a tuple,
// checks length and kinds, and returns an error Result when they do not fit. Small adapters such
// as float_of and int_of_pair wrap plain C++ functions on doubles or whole numbers into this
// shape. call_builtin_function finds the entry in a name-sorted table built once, and the
// evaluator turns to it only after the context has declined the name.
struct Builtin {
    std::string_view name;
    Function function;
};

// Unwraps a Result into a new local called var, or returns its error from the enclosing function.
// It expands to several statements, so it cannot be the unbraced body of an if, and var must be
// unused in the scope.
#define HORAVELLE_TRY(var, expr)                                                \
    auto var##_result = (expr);                                                 \
    if (!var##_result) return std::unexpected(std::move(var##_result.error())); \
    auto var = *var##_result

// The result is a Float whatever kind of number came in, so floor, round and ceil do not give an
// Int.
Result<Value> float_of(const Value& argument, MathFunction f) {
    HORAVELLE_TRY(x, as_number(argument));
    return Value::float_(f(x));
}

template <typename F>
Result<Value> float_of_pair(const Value& argument, F f) {
    // The unwrapped value is a pointer to the tuple, hence the (*pair)[0] below; the length check
    // makes both indexes valid.
    HORAVELLE_TRY(pair, as_tuple_of_length(argument, 2));
    HORAVELLE_TRY(a, as_number((*pair)[0]));
    HORAVELLE_TRY(b, as_number((*pair)[1]));
    return Value::float_(f(a, b));
}

// Both operands must pass as_int before f runs, and the first one that does not decides the error.
template <typename F>
Result<Value> int_of_pair(const Value& argument, F f) {
    HORAVELLE_TRY(pair, as_tuple_of_length(argument, 2));
    HORAVELLE_TRY(a, as_int((*pair)[0]));
    HORAVELLE_TRY(b, as_int((*pair)[1]));
    return Value::int_(f(a, b));
}

Result<Value> float_test(const Value& argument, bool (*test)(double)) {
    HORAVELLE_TRY(x, as_number(argument));
    return Value::boolean(test(x));
}

// Picks between two values that already exist: the evaluator computes the whole argument tuple
// before the call, so an error in the branch not chosen still fails the formula. The two branches
// may be of different kinds.
Result<Value> if_function(const Value& argument) {
    HORAVELLE_TRY(values, as_tuple_of_length(argument, 3));
    HORAVELLE_TRY(condition, as_boolean((*values)[0]));
    return condition ? (*values)[1] : (*values)[2];
}

// The extreme Float and the extreme Int are found apart; the Int wins only
// when it is strictly beyond the Float, so a tie gives the Float.
template <bool Smallest>
Result<Value> extreme(const Value& argument) {
    HORAVELLE_TRY(values, as_tuple(argument));
    std::optional<std::int64_t> best_int;
    // Starting from the infinity that loses to everything lets any Int win when there is no Float.
    // With no items at all this infinity is the result.
    double best_float = Smallest ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    for (const Value& value : *values) {
        if (const double* f = value.if_float()) {
            // fmin and fmax pass over a not-a-number operand when the other is a number, so such
            // items do not affect the result.
            best_float = Smallest ? std::fmin(best_float, *f) : std::fmax(best_float, *f);
        } else if (const std::int64_t* i = value.if_int()) {
            best_int = best_int ? (Smallest ? std::min(*best_int, *i) : std::max(*best_int, *i)) : *i;
        } else {
            // One item that is not a number fails the call, wherever it stands in the tuple.
            return std::unexpected(detail::expected_number(value));
        }
    }
    if (best_int) {
        const double as_float = static_cast<double>(*best_int);
        // For min over 2 and 3.5, 2.0 < 3.5 holds and the Int 2 is returned; for 1 and 1.0, 1.0 <
        // 1.0 fails and the Float 1.0 is returned.
        const bool int_wins = Smallest ? as_float < best_float : as_float > best_float;
        if (int_wins) return Value::int_(*best_int);
    }
    return Value::float_(best_float);
}

// The length of a text is counted in bytes, not characters: an "é" stored as two UTF-8 bytes
// counts 2. This matches the offsets that str_substring takes.
Result<Value> len_function(const Value& argument) {
    if (const std::string* s = argument.if_string()) return Value::int_(static_cast<std::int64_t>(s->size()));
    if (const Value::Tuple* t = argument.if_tuple()) return Value::int_(static_cast<std::int64_t>(t->size()));
    return std::unexpected(detail::expected_one_of({ValueType::String, ValueType::Tuple}, argument));
}

// Tells which kinds may be searched for in a tuple. PlainValueSet stores the same kinds, so both
// ways of searching agree.
bool is_plain_item(const Value& value) {
    switch (value.type()) {
        case ValueType::String:
        case ValueType::Int:
        case ValueType::Float:
        case ValueType::Boolean:
            return true;
        default:
            return false;
    }
}

Error not_a_plain_item(const Value& value) {
    return detail::expected_one_of({ValueType::String, ValueType::Int, ValueType::Float, ValueType::Boolean}, value);
}

// Linear search by ==, used directly when few comparisons are needed; PlainValueSet must give the
// same answers.
bool holds(const Value::Tuple& values, const Value& item) {
    return std::find(values.begin(), values.end(), item) != values.end();
}

// The plain values of a tuple, for looking many items up among many values in
// time linear in both. Equality stays that of `==`: the same kind and the same
// content, so 1 and 1.0 differ, 0.0 and -0.0 are equal and a not-a-number
// equals nothing. Tuples and empty values in it never equal a plain item.
class PlainValueSet {
public:
    // Only pointers to the tuple's values are kept, so the tuple must outlive the set and stay
    // unchanged.
    explicit PlainValueSet(const Value::Tuple& values) {
        members_.reserve(values.size());
        for (const Value& value : values) {
            // Not-a-number values are left out because they equal nothing, not even each other:
            // every one would be added as a new member with the same hash, and the build would no
            // longer take linear time.
            if (is_plain_item(value) && !is_not_a_number(value)) members_.insert(&value);
        }
    }

    bool contains(const Value& item) const { return !is_not_a_number(item) && members_.contains(&item); }

private:
    static bool is_not_a_number(const Value& value) {
        const double* f = value.if_float();
        return f != nullptr && std::isnan(*f);
    }

    // Values that are equal must hash alike, which is why both zeros are brought to one form. Any
    // kind added to is_plain_item should get its own content here, or all its values would share
    // one hash.
    struct Hash {
        std::size_t operator()(const Value* value) const {
            std::size_t content = 0;
            if (const std::string* s = value->if_string()) {
                content = std::hash<std::string_view>{}(*s);
            } else if (const double* f = value->if_float()) {
                content = std::hash<double>{}(*f == 0.0 ? 0.0 : *f);  // -0.0 equals 0.0
            } else if (const std::int64_t* i = value->if_int()) {
                content = std::hash<std::int64_t>{}(*i);
            } else if (const bool* b = value->if_boolean()) {
                content = *b ? 1 : 0;
            }
            // Mixing in the kind separates values whose content can hash the same, such as true
            // and the whole number 1. Equal still makes the final decision.
            return content * 31 + static_cast<std::size_t>(value->type());
        }
    };
    struct Equal {
        bool operator()(const Value* a, const Value* b) const { return *a == *b; }
    };

    std::unordered_set<const Value*, Hash, Equal> members_;
};

// Below this many comparisons a plain search is quicker than building a set.
constexpr std::size_t set_lookup_from = 256;

Result<Value> contains_function(const Value& argument) {
    HORAVELLE_TRY(pair, as_tuple_of_length(argument, 2));
    const Value::Tuple* values = (*pair)[0].if_tuple();
    if (!values) return std::unexpected(detail::expected_tuple((*pair)[0]));
    const Value& item = (*pair)[1];
    // An item that is a tuple or empty is an error rather than simply not found.
    if (!is_plain_item(item)) return std::unexpected(not_a_plain_item(item));
    return Value::boolean(holds(*values, item));
}

Result<Value> contains_any_function(const Value& argument) {
    HORAVELLE_TRY(pair, as_tuple_of_length(argument, 2));
    const Value::Tuple* values = (*pair)[0].if_tuple();
    if (!values) return std::unexpected(detail::expected_tuple((*pair)[0]));
    const Value::Tuple* items = (*pair)[1].if_tuple();
    if (!items) return std::unexpected(detail::expected_tuple((*pair)[1]));
    // Every item must be plain, even after one was found.
    for (const Value& item : *items) {
        if (!is_plain_item(item)) return std::unexpected(not_a_plain_item(item));
    }
    // With 15 values and 17 items there are at most 255 comparisons and the plain search runs; 16
    // and 16 reach 256 and use the set. An empty side gives 0 and the answer false.
    if (values->size() * items->size() < set_lookup_from) {
        return Value::boolean(std::ranges::any_of(*items, [&](const Value& item) { return holds(*values, item); }));
    }
    const PlainValueSet set(*values);
    return Value::boolean(std::ranges::any_of(*items, [&](const Value& item) { return set.contains(item); }));
}

// A text is returned as it is; other kinds take their display form.
Result<Value> str_from(const Value& argument) {
    if (const std::string* s = argument.if_string()) return Value::string(*s);
    return Value::string(argument.display_string());
}

Result<Value> str_trim(const Value& argument) {
    HORAVELLE_TRY(text, as_string(argument));
    return Value::string(std::string(detail::trim_white_space(*text)));
}

// glib's case mapping works on NUL-terminated pieces; a text may hold NUL
// characters, so each piece between them is converted on its own.
Result<Value> change_case(const Value& argument, gchar* (*convert)(const gchar*, gssize)) {
    HORAVELLE_TRY(text, as_string(argument));
    std::string out;
    out.reserve(text->size());
    std::size_t start = 0;
    // The <= allows a final pass at the end of the text, which adds nothing. For "a", NUL, "b" the
    // pieces are [0, 1) and [2, 3), and start then becomes 4 and ends the loop.
    while (start <= text->size()) {
        const std::size_t end = std::min(text->find('\0', start), text->size());
        if (end > start) {
            // The result is a new glib string owned here, and its length may differ from the
            // piece, so out can outgrow its reserve.
            gchar* converted = convert(text->data() + start, static_cast<gssize>(end - start));
            if (converted) {
                out += converted;
                g_free(converted);
            } else {
                out.append(*text, start, end - start);
            }
        }
        // Puts back the NUL that ended this piece; the last piece ends at the text's size and has
        // none.
        if (end < text->size()) out += '\0';
        start = end + 1;
    }
    return Value::string(std::move(out));
}

// Takes a text, a start and an optional end, as byte offsets with the end excluded: "hello", 1, 3
// gives "el". Offsets out of range or inside a UTF-8 character are an error and are not clamped.
Result<Value> str_substring(const Value& argument) {
    HORAVELLE_TRY(values, as_tuple_of_length_range(argument, 2, 3));
    HORAVELLE_TRY(text, as_string((*values)[0]));
    HORAVELLE_TRY(start, as_int((*values)[1]));
    // Without a third argument the piece runs to the end of the text.
    std::int64_t end = static_cast<std::int64_t>(text->size());
    if (values->size() == 3) {
        HORAVELLE_TRY(given_end, as_int((*values)[2]));
        end = given_end;
    }
    // The order matters: signs are tested before the casts to unsigned, and both offsets are known
    // to lie within the text before the boundary checks look at it. A start past the end is caught
    // by start > end.
    if (start < 0 || end < 0 || start > end || static_cast<std::uint64_t>(end) > text->size() ||
        !detail::is_char_boundary(*text, static_cast<std::size_t>(start)) ||
        !detail::is_char_boundary(*text, static_cast<std::size_t>(end))) {
        return std::unexpected(detail::invalid_index());
    }
    return Value::string(text->substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

Result<Value> abs_function(const Value& argument) {
    if (const std::int64_t* i = argument.if_int()) {
        // The most negative whole number has no positive counterpart and stays as it is.
        if (*i < 0 && *i != std::numeric_limits<std::int64_t>::min()) return Value::int_(-*i);
        return Value::int_(*i);
    }
    if (const double* f = argument.if_float()) return Value::float_(std::fabs(*f));
    return std::unexpected(detail::expected_number(argument));
}

Result<Value> typeof_function(const Value& argument) {
    return Value::string(std::string(typeof_name(argument.type())));
}

// Shifts as unsigned so that bits leaving the top are well defined. Only the low six bits of the
// count are used, as a shift by 64 or more would be undefined: a count of 64 shifts by 0, and -1
// shifts by 63.
std::int64_t shift_left(std::int64_t a, std::int64_t n) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) << (static_cast<std::uint64_t>(n) & 63));
}
// The sign is kept, so -8 shifted by 1 gives -4; the count is masked as in shift_left.
std::int64_t shift_right(std::int64_t a, std::int64_t n) { return a >> (static_cast<std::uint64_t>(n) & 63); }

// Makes a table entry from an expression in x. The lambdas capture nothing, which is what lets
// them convert to the plain function pointers that Builtin and float_of expect.
#define MATH1(name, expr)                                                               \
    Builtin {                                                                           \
        name, [](const Value& a) { return float_of(a, [](double x) { return expr; }); } \
    }
// Like MATH1, but the expression is a test and the function gives a Boolean.
#define TEST1(name, expr)                                                                         \
    Builtin {                                                                                     \
        name, [](const Value& a) { return float_test(a, [](double x) -> bool { return expr; }); } \
    }

// Sorted by name for binary search; made on first use, safely from any thread.
const std::array<Builtin, 49>& builtins_in_order() {
    static const std::array<Builtin, 49> sorted = [] {
        // The size must be changed with the entries. Too many do not compile, but too few leave
        // entries with an empty name and a null function, which a lookup of the empty name would
        // call.
        std::array<Builtin, 49> table{{
            {"if", if_function},
            {"min", extreme<true>},
            {"max", extreme<false>},
            MATH1("floor", std::floor(x)),
            MATH1("round", std::round(x)),
            MATH1("ceil", std::ceil(x)),
            {"len", len_function},
            {"typeof", typeof_function},
            {"contains", contains_function},
            {"contains_any", contains_any_function},
            {"shl", [](const Value& a) { return int_of_pair(a, shift_left); }},
            {"shr", [](const Value& a) { return int_of_pair(a, shift_right); }},
            {"bitand",
             [](const Value& a) { return int_of_pair(a, [](std::int64_t x, std::int64_t y) { return x & y; }); }},
            {"bitor",
             [](const Value& a) { return int_of_pair(a, [](std::int64_t x, std::int64_t y) { return x | y; }); }},
            {"bitxor",
             [](const Value& a) { return int_of_pair(a, [](std::int64_t x, std::int64_t y) { return x ^ y; }); }},
            {"bitnot",
             [](const Value& a) -> Result<Value> {
                 // Flips all 64 bits, so 5 gives -6.
                 HORAVELLE_TRY(x, as_int(a));
                 return Value::int_(~x);
             }},
            {"str::from", str_from},
            {"str::trim", str_trim},
            {"str::to_lowercase", [](const Value& a) { return change_case(a, g_utf8_strdown); }},
            {"str::to_uppercase", [](const Value& a) { return change_case(a, g_utf8_strup); }},
            {"str::substring", str_substring},
            {"math::abs", abs_function},
            MATH1("math::ln", std::log(x)),
            {"math::log",
             [](const Value& a) {
                 // The second argument is the base, by the quotient of natural logarithms.
                 return float_of_pair(a, [](double x, double b) { return std::log(x) / std::log(b); });
             }},
            MATH1("math::log2", std::log2(x)),
            MATH1("math::log10", std::log10(x)),
            MATH1("math::exp", std::exp(x)),
            MATH1("math::exp2", std::exp2(x)),
            {"math::pow",
             [](const Value& a) { return float_of_pair(a, [](double x, double y) { return std::pow(x, y); }); }},
            MATH1("math::sqrt", std::sqrt(x)),
            MATH1("math::cbrt", std::cbrt(x)),
            {"math::hypot",
             [](const Value& a) { return float_of_pair(a, [](double x, double y) { return std::hypot(x, y); }); }},
            MATH1("math::sin", std::sin(x)),
            MATH1("math::cos", std::cos(x)),
            MATH1("math::tan", std::tan(x)),
            MATH1("math::asin", std::asin(x)),
            MATH1("math::acos", std::acos(x)),
            MATH1("math::atan", std::atan(x)),
            {"math::atan2",
             [](const Value& a) { return float_of_pair(a, [](double y, double x) { return std::atan2(y, x); }); }},
            MATH1("math::sinh", std::sinh(x)),
            MATH1("math::cosh", std::cosh(x)),
            MATH1("math::tanh", std::tanh(x)),
            MATH1("math::asinh", std::asinh(x)),
            MATH1("math::acosh", std::acosh(x)),
            MATH1("math::atanh", std::atanh(x)),
            TEST1("math::is_nan", std::isnan(x)),
            TEST1("math::is_finite", std::isfinite(x)),
            TEST1("math::is_infinite", std::isinf(x)),
            TEST1("math::is_normal", std::isnormal(x)),
        }};
        // The lookup below compares names with the same <, so entries can be added to the table in
        // any order.
        std::sort(table.begin(), table.end(), [](const Builtin& a, const Builtin& b) { return a.name < b.name; });
        return table;
    }();
    return sorted;
}

#undef MATH1
#undef TEST1
#undef HORAVELLE_TRY

}  // namespace

// An empty optional means that no function has this name, which the evaluator reports as not
// found; an error inside the Result means that the function exists but refused its argument.
std::optional<Result<Value>> call_builtin_function(std::string_view name, const Value& argument) {
    const auto& builtins = builtins_in_order();
    const auto it = std::lower_bound(builtins.begin(), builtins.end(), name,
                                     [](const Builtin& entry, std::string_view key) { return entry.name < key; });
    // lower_bound gives the first name not less than the key, which may be a different, later
    // name, so it must still be compared.
    if (it == builtins.end() || it->name != name) return std::nullopt;
    return it->function(argument);
}

}  // namespace horavelle_core::metadata::formula::expression
