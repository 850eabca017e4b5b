// The expression language on its own: kinds of results, operators, built-in
// functions and messages, through the written (debug) form of each result.

#include <gtest/gtest.h>

#include <string>

#include "horavelle_core/metadata/formula/expression.hpp"

namespace {

using namespace horavelle_core::metadata::formula::expression;

// Builds an expression tree from a formula's text, evaluates it against four fixed variables and
// compares the written result with the expected one. run() joins both steps and turns a value or
// an error into one string, so a table row states either outcome in the same way. The tests
// without a formula to run use Value and Tree directly: one for the two written forms of a value,
// one for the search for names in a tree. The tables are constant and each run builds its own tree
// and context, so no row depends on another.
class TestContext final : public Context {
public:
    // Names match exactly. A name outside these four gives no value, which the evaluation reports
    // as "not bound to anything by context". The rows that read x or y rely on that, and so does
    // `math::abs -3`: with a minus after it, math::abs is looked up here as a variable.
    std::optional<Value> variable(std::string_view name) const override {
        if (name == "a") return Value::boolean(true);
        if (name == "b") return Value::boolean(false);
        // Must stay a whole number, because the typeof row expects "int" for it.
        if (name == "n") return Value::int_(5);
        if (name == "s") return Value::string("abc");
        return std::nullopt;
    }
};

// The result's debug form, or "error: " and the message.
std::string run(std::string_view text) {
    // Broken structure such as `1 2` or `(1` ends here. `1 +` passes this step, since a missing
    // operand is noticed only when the tree is evaluated.
    auto tree = Tree::build(text);
    if (!tree) return "error: " + tree.error().text();
    // The context holds no data, so a temporary for each run is enough and nothing carries over
    // between rows.
    auto value = tree->evaluate(TestContext{});
    // Has the same prefix as a build error, so a row doesn't show which step failed: `1 2` fails
    // while building, `1 / 0` while evaluating.
    if (!value) return "error: " + value.error().text();
    return value->debug_string();
}

// One formula and its outcome as run() writes it. Both are plain C strings, which end at their
// first NUL, so a formula that contains a NUL can't be a row and has its own test below.
struct Case {
    const char* text;
    const char* expected;
};

// Several rows fix how operators group. `2 ^ 3 ^ 2` is 64.0 because powers group from the left: (2
// ^ 3) ^ 2 = 8 ^ 2, not 2 ^ 9 = 512. `-2 ^ 2` is -4.0 because the power comes before the minus. A
// power of whole numbers is still a float. Whole division cuts towards zero, so -7 / 2 is -3, and
// the remainder follows from it: -7 - (-3 * 2) = -1. Overflow of whole numbers is an error,
// whereas floats go on to infinity or not-a-number.
const Case cases[] = {
    // Whole numbers stay whole; floats where a float takes part.
    {"7 / 2", "Int(3)"},
    {"-7 / 2", "Int(-3)"},
    {"7 / 2.0", "Float(3.5)"},
    {"7 % 2", "Int(1)"},
    {"-7 % 2", "Int(-1)"},
    {"-7.5 % 2", "Float(-1.5)"},
    {"2 ^ 3", "Float(8.0)"},
    {"2 ^ 0.5", "Float(1.4142135623730951)"},
    {"2 ^ 3 ^ 2", "Float(64.0)"},
    {"-2 ^ 2", "Float(-4.0)"},
    {"2 * -3", "Int(-6)"},
    {"2 - 1 - 1", "Int(0)"},
    {"1 + 2 * 3", "Int(7)"},
    {"(1 + 2) * 3", "Int(9)"},
    {"1 + 1.5", "Float(2.5)"},
    {"1.0 / 0", "Float(inf)"},
    {"-1.0 / 0", "Float(-inf)"},
    {"0.0 / 0", "Float(NaN)"},
    {"1 / 0", "error: Error dividing 1 / 0"},
    {"1 % 0", "error: Error modulating 1 % 0"},
    {"1.5 % 0", "Float(NaN)"},
    {"9223372036854775807 + 1", "error: Error adding 9223372036854775807 + 1"},
    {"-9223372036854775807 - 2", "error: Error subtracting -9223372036854775807 - 2"},
    {"4611686018427387904 * 2", "error: Error multiplying 4611686018427387904 * 2"},
    {"(-9223372036854775807 - 1) / -1", "error: Error dividing -9223372036854775808 / -1"},
    {"(-9223372036854775807 - 1) % -1", "error: Error modulating -9223372036854775808 % -1"},
    {"-(-9223372036854775807 - 1)", "error: Error negating --9223372036854775808"},
    {"9223372036854775808", "Float(9.223372036854776e18)"},
    // A leading minus is never part of the number: this negates a float.
    {"-9223372036854775808", "Float(-9.223372036854776e18)"},
    {"0x1F + 0b11 + 0o7", "Int(41)"},
    {"0xff", "Int(255)"},
    {"1e3", "Float(1000.0)"},
    {"1e-3", "Float(0.001)"},
    {"2.5E-3", "Float(0.0025)"},
    {".5 + 2.", "Float(2.5)"},
    {"1e999", "Float(inf)"},
    {"1e-999", "Float(0.0)"},
    {"INF", "Float(inf)"},
    {"-Infinity", "Float(-inf)"},
    {"nan == nan", "Boolean(false)"},
    {"1e20", "Float(1e20)"},
    {"0.00001", "Float(1e-5)"},
    {"str::from(1e20)", "String(\"100000000000000000000\")"},
    // Comparisons and equality.
    {"1 == 1.0", "Boolean(false)"},
    {"1 < 1.5", "Boolean(true)"},
    {"2 >= 2, 2 <= 1, 3 > 2.5, \"b\" > \"a\", 1 != 1.0, 0.0 / 0 < 1, 0.0 / 0 >= 1",
     "Tuple([Boolean(true), Boolean(false), Boolean(true), Boolean(true), Boolean(true), Boolean(false), "
     "Boolean(false)])"},
    // Whole numbers compare as such, not as the floats they would round to.
    {"9007199254740993 > 9007199254740992", "Boolean(true)"},
    {"\"abc\" < \"abd\"", "Boolean(true)"},
    {"\"ab\" < \"abc\"", "Boolean(true)"},
    {"(1, \"x\") == (1, \"x\")", "Boolean(true)"},
    {"\"a\" < 1", "error: Expected a Value::Float or Value::Int, but got String(\"a\")."},
    {"true < 1", "error: Expected a Value::Number or a Value::String, but got Boolean(true)."},
    {"1 < 2 < 3", "error: Expected a Value::Number or a Value::String, but got Boolean(true)."},
    // Booleans, without short-circuit.
    {"a && b", "Boolean(false)"},
    {"!a || b", "Boolean(false)"},
    {"true && 1", "error: Expected a Value::Boolean, but got Int(1)."},
    {"false && 1 / 0", "error: Error dividing 1 / 0"},
    {"true || x", "error: Variable identifier is not bound to anything by context: \"x\"."},
    // Strings.
    {"s + \"d\"", "String(\"abcd\")"},
    {"\"a\\\"b\\\\c\"", "String(\"a\\\"b\\\\c\")"},
    {"\"x\" + 1", "error: The operator Add was called with a wrong combination of types: [String, Int]"},
    {"1 + \"x\"", "error: The operator Add was called with a wrong combination of types: [Int, String]"},
    {"true + 1", "error: Expected a Value::Number or a Value::String, but got Boolean(true)."},
    {"\"x\" - 1", "error: Expected a Value::Float or Value::Int, but got String(\"x\")."},
    // Tuples, chains, brackets, empty.
    {"1, 2, 3", "Tuple([Int(1), Int(2), Int(3)])"},
    {"(1, 2), 3", "Tuple([Tuple([Int(1), Int(2)]), Int(3)])"},
    {"()", "Empty"},
    {"", "Empty"},
    {"1; 2", "Int(2)"},
    {"1;", "Empty"},
    // Comments.
    {"1 + 1 // two", "Int(2)"},
    {"1 // two\n+ 1", "Int(2)"},
    // Any Unicode white space separates tokens.
    {"1\u00a0+\u2003" "2", "Int(3)"},
    {"1 /* one */ + 1", "Int(2)"},
    {"1 /* one", "error: Error: unmatched inline comment"},
    // Operators missing their operands still form a tree.
    {"1 +", "error: An operator expected 2 arguments, but got 1."},
    {"*", "error: An operator expected 2 arguments, but got 0."},
    {"-", "error: An operator expected 1 arguments, but got 0."},
    // Tree-building errors.
    {"1 2", "error: Tried to append a node to a leaf node."},
    {"(1", "error: Found an unmatched opening parenthesis '('."},
    {"1)", "error: Found an unmatched closing parenthesis ')'."},
    {"1(2)", "error: Found an opening parenthesis that is preceded by something that does not take any arguments on "
             "the right, or found a closing parenthesis that is succeeded by something that does not take any "
             "arguments on the left."},
    {"(1) 2", "error: Found an opening parenthesis that is preceded by something that does not take any arguments on "
              "the right, or found a closing parenthesis that is succeeded by something that does not take any "
              "arguments on the left."},
    {"\"abc", "error: Found an unmatched double quote '\"'"},
    {"\"a\\nb\"", "error: Illegal escape sequence: \\n"},
    {"\"a\\", "error: Illegal escape sequence: \\"},
    {"a & b", "error: Found a partial token '&' that should not be followed by ' '."},
    {"a |b", "error: Found a partial token '|' that should not be followed by 'b'."},
    {"a &", "error: Found a partial token '&' that should be followed by another partial token."},
    {"x = 1", "error: Cannot manipulate context"},
    {"n += 1", "error: Cannot manipulate context"},
    {"a &&= b", "error: Cannot manipulate context"},
    {"a ||= b", "error: Cannot manipulate context"},
    {"x = y", "error: Variable identifier is not bound to anything by context: \"y\"."},
    // Function calls.
    {"foo(1)", "error: Function identifier is not bound to anything by context: \"foo\"."},
    {"max(1, 2) + 2", "Int(4)"},
    {"typeof()", "String(\"empty\")"},  // 'f()' hands f the empty value
    {"math::abs -3", "error: Variable identifier is not bound to anything by context: \"math::abs\"."},
    {"math::abs 3", "Int(3)"},
    {"if(true, 1)", "error: Expected a Value::Tuple of length 3, but got Tuple([Boolean(true), Int(1)])."},
    {"if(1, 2, 3)", "error: Expected a Value::Boolean, but got Int(1)."},
    {"if(false, 1, 2)", "Int(2)"},
    {"if(true, 1, 1 / 0)", "error: Error dividing 1 / 0"},
    {"min(3, 1.5, 2)", "Float(1.5)"},
    {"min(1, 1.0)", "Float(1.0)"},
    {"max(1, 2)", "Int(2)"},
    {"max(1.5, 2)", "Int(2)"},
    {"min(5)", "error: Expected a Value::Tuple, but got Int(5)."},
    {"min(1, true)", "error: Expected a Value::Float or Value::Int, but got Boolean(true)."},
    {"floor(7 / 2)", "Float(3.0)"},
    {"round(2.5)", "Float(3.0)"},
    {"round(-2.5)", "Float(-3.0)"},
    {"ceil(1.2)", "Float(2.0)"},
    {"math::sqrt(-1)", "Float(NaN)"},
    {"math::sqrt(16)", "Float(4.0)"},
    {"math::ln(1), math::log2(8), math::log10(1000), math::exp(0), math::exp2(3), math::cbrt(-8)",
     "Tuple([Float(0.0), Float(3.0), Float(3.0), Float(1.0), Float(8.0), Float(-2.0)])"},
    {"math::sin(0), math::cos(0), math::tan(0), math::asin(0), math::acos(1), math::atan(0)",
     "Tuple([Float(0.0), Float(1.0), Float(0.0), Float(0.0), Float(0.0), Float(0.0)])"},
    {"math::sinh(0), math::cosh(0), math::tanh(0), math::asinh(0), math::acosh(1), math::atanh(0)",
     "Tuple([Float(0.0), Float(1.0), Float(0.0), Float(0.0), Float(0.0), Float(0.0)])"},
    // Outside a function's domain: not-a-number, no error.
    {"math::ln(-1), math::asin(2), math::acosh(0), math::atanh(2)",
     "Tuple([Float(NaN), Float(NaN), Float(NaN), Float(NaN)])"},
    {"math::log(8, 2)", "Float(3.0)"},
    {"math::pow(2, 10)", "Float(1024.0)"},
    {"math::hypot(3, 4)", "Float(5.0)"},
    {"math::atan2(0, 1)", "Float(0.0)"},
    {"math::pow(2)", "error: Expected a Value::Tuple, but got Int(2)."},
    {"math::abs(-9223372036854775807 - 1)", "Int(-9223372036854775808)"},
    {"math::abs(-2.5)", "Float(2.5)"},
    {"math::abs(\"x\")", "error: Expected a Value::Float or Value::Int, but got String(\"x\")."},
    {"math::is_nan(0.0 / 0)", "Boolean(true)"},
    {"math::is_finite(1)", "Boolean(true)"},
    {"math::is_infinite(1.0 / 0)", "Boolean(true)"},
    {"math::is_normal(0)", "Boolean(false)"},
    {"shl(1, 65)", "Int(2)"},
    {"shl(1, 64)", "Int(1)"},
    {"shl(1, -1)", "Int(-9223372036854775808)"},
    {"shr(-8, 1)", "Int(-4)"},
    {"bitand(12, 10), bitor(12, 10), bitxor(12, 10), bitnot(0)",
     "Tuple([Int(8), Int(14), Int(6), Int(-1)])"},
    {"bitand(1.0, 1)", "error: Expected a Value::Int, but got Float(1.0)."},
    {"len(str::from(12))", "Int(2)"},
    {"len((1, 2, 3))", "Int(3)"},
    {"len(1)", "error: Expected one of [String, Tuple], but got Int(1)."},
    {"typeof(n), typeof(1.5), typeof(s), typeof(a), typeof((1, 2)), typeof(())",
     "Tuple([String(\"int\"), String(\"float\"), String(\"string\"), String(\"boolean\"), String(\"tuple\"), "
     "String(\"empty\")])"},
    {"contains((1, 2), 2)", "Boolean(true)"},
    {"contains((1, 2), 2.0)", "Boolean(false)"},
    {"contains(1, 2)", "error: Expected a Value::Tuple, but got Int(1)."},
    {"contains((1, 2), ())", "error: Expected one of [String, Int, Float, Boolean], but got Empty."},
    {"contains_any((1, 2), (3, 2))", "Boolean(true)"},
    {"contains_any((1, 2), 3)", "error: Expected a Value::Tuple, but got Int(3)."},
    {"str::from((1, \"a\", 1.5, ()))", "String(\"(1, \\\"a\\\", 1.5, ())\")"},
    {"str::from(8.0)", "String(\"8\")"},
    {"str::from(true), str::from(\"a\\\"b\"), str::from(-1.5), str::from(1.0 / 0)",
     "Tuple([String(\"true\"), String(\"a\\\"b\"), String(\"-1.5\"), String(\"inf\")])"},
    {"str::trim(\"  a b \")", "String(\"a b\")"},
    {"str::trim(\"\u3000a\u00a0\")", "String(\"a\")"},
    {"str::to_uppercase(\"straße\")", "String(\"STRASSE\")"},
    {"str::to_lowercase(\"ÄB\")", "String(\"äb\")"},
    {"str::substring(\"hello\", 1, 3)", "String(\"el\")"},
    {"str::substring(\"hello\", 2)", "String(\"llo\")"},
    {"str::substring(\"hello\", 3, 2)", "error: Tried to access a tuple or string at an invalid index"},
    {"str::substring(\"hello\", -1)", "error: Tried to access a tuple or string at an invalid index"},
    {"str::substring(\"hello\", 0, 6)", "error: Tried to access a tuple or string at an invalid index"},
    {"str::substring(\"äb\", 1)", "error: Tried to access a tuple or string at an invalid index"},
    {"str::substring(\"hello\")", "error: Expected a Value::Tuple, but got String(\"hello\")."},
    {"str::substring((\"hello\", 1, 2, 3))",
     "error: Expected a Value::Tuple of length 2 to 3, but got Tuple([String(\"hello\"), Int(1), Int(2), Int(3)])."},
    {"str::substring(\"hello\", 1.0)", "error: Expected a Value::Int, but got Float(1.0)."},
    {"str::trim(1)", "error: Expected a Value::String, but got Int(1)."},
    // Text that is no UTF-8.
    {"\"\xff\"", "error: Error: the formula is not valid UTF-8 text"},
    // Control characters are escaped in the debug form.
    {"\"a\tb\x01\"", "String(\"a\\tb\\u{1}\")"},
};

// Operands and arguments are worked out before the operator or function sees them. That is why
// `false && 1 / 0` and `if(true, 1, 1 / 0)` expect the division error, although the result
// wouldn't need the division. An assignment works the same way: `x = y` complains about y before
// it gets to refuse the change.
TEST(Expression, EvaluatesLikeTheLanguage) {
    // Shift counts in the rows wrap at 64: 65 counts as 1, so shl(1, 65) is 2, and -1 counts as
    // 63, so shl(1, -1) sets the sign bit and gives the smallest whole number. shr keeps the sign,
    // which makes shr(-8, 1) -4. min and max return the chosen argument in its own kind, so
    // max(1.5, 2) is Int(2).
    for (const Case& c : cases) {
        // A mismatch is recorded and the loop goes on, so one run shows all the rows that differ.
        // The formula is added because rows have no name of their own.
        EXPECT_EQ(run(c.text), c.expected) << "formula: " << c.text;
    }
}

// Runs each row twice with one expected answer: once as written, and once with 900 more values
// before its own and 300 more items after its own.
TEST(Expression, ContainsAnyAnswersAlikeForShortAndLongTuples) {
    // Equality as `==` has it: same kind and content, so 1 is not 1.0, -0.0 is
    // 0.0, a not-a-number is nothing, and a tuple among the values is never
    // looked into. Every item must be a plain value, even after one was found.
    const struct {
        // A list without its outer brackets, which the test adds. It needs at least two entries,
        // because brackets around a single value don't make a tuple: `min(5)` above receives
        // Int(5).
        const char* values;
        // Entries may be expressions. `1 == 1.0, 2` hands over false and 2, neither of which is
        // among `true, 1`, while `1 == 1, 2` hands over true, which is.
        const char* items;
        // Holds for both lengths, errors included, because the message names the single refused
        // item and not the whole list.
        const char* expected;
    } cases[] = {
        {"1, 2", "3, 2", "Boolean(true)"},
        {"1, 2", "2.0, 3.0", "Boolean(false)"},
        {"1.0, 2.5", "7, 1.0", "Boolean(true)"},
        {"0.0, 5", "-0.0, 9", "Boolean(true)"},
        {"0.0 / 0, 1", "0.0 / 0, 2", "Boolean(false)"},
        {"\"a\", \"b\"", "\"B\", \"b\"", "Boolean(true)"},
        {"\"a\", \"b\"", "\"A\", \"ab\"", "Boolean(false)"},
        {"true, 1", "1 == 1.0, 2", "Boolean(false)"},
        {"true, 1", "1 == 1, 2", "Boolean(true)"},
        {"(1, 2), ()", "1, 2", "Boolean(false)"},
        {"1, 2", "1, (1, 2)", "error: Expected one of [String, Int, Float, Boolean], but got Tuple([Int(1), Int(2)])."},
        {"1, 2", "1, ()", "error: Expected one of [String, Int, Float, Boolean], but got Empty."},
    };
    // Values and items that change no answer, enough of them that a long
    // tuple is searched the way long tuples are.
    std::string more_values;
    // Kept apart from the values because the two sides follow different rules: `()` may stand
    // among the values, but as an item it would be refused and turn each answer into an error.
    std::string more_items;
    // The filler must match nothing: "~value", "~item" and -12345 appear in no row, and the two
    // texts differ from each other. A row that uses one of them would get a different answer in
    // its long form.
    for (int i = 0; i < 300; ++i) {
        // Ends with a comma because the row's own values follow, whereas the items' filler starts
        // with one because it comes after the row's items.
        more_values += "\"~value\", (), -12345, ";
        more_items += ", \"~item\"";
    }
    for (const auto& c : cases) {
        const std::string short_form = std::string("contains_any((") + c.values + "), (" + c.items + "))";
        // The row's values come last, behind all the filler, so a match is found only if the whole
        // tuple is searched.
        const std::string long_form =
            std::string("contains_any((") + more_values + c.values + "), (" + c.items + more_items + "))";
        EXPECT_EQ(run(short_form), c.expected) << short_form;
        // The label shows the short formula, since the long one runs to more than 9000 characters.
        EXPECT_EQ(run(long_form), c.expected) << "long: " << short_form;
    }
}

TEST(Expression, CaseChangeKeepsNulCharacters) {
    using namespace std::string_literals;
    EXPECT_EQ(run("str::to_uppercase(\"a\0b\")"s), "String(\"A\\u{0}B\")");
}

// Builds the value directly, without a formula, so that both written forms are checked on the same
// content, one level of nesting included.
TEST(Expression, DisplayFormOfValues) {
    const Value tuple = Value::tuple({Value::int_(1), Value::float_(8.0), Value::string("a\"b"), Value::boolean(true),
                                      Value::empty(), Value::float_(-0.0)});
    // The display form drops the kinds and the ".0" of a whole float, so Float(8.0) reads like
    // Int(8). It keeps the sign of -0.0 and leaves the quote inside the text unescaped, so it
    // can't be read back without doubt.
    EXPECT_EQ(tuple.display_string(), "(1, 8, \"a\"b\", true, (), -0)");
    // The debug form names each kind and escapes the quote, which is why the tables compare this
    // form: a change from Int to Float would show.
    EXPECT_EQ(tuple.debug_string(),
              "Tuple([Int(1), Float(8.0), String(\"a\\\"b\"), Boolean(true), Empty, Float(-0.0)])");
}

// Looks at the tree without evaluating it, so the names need no values and the assignment, which
// evaluation would refuse, does no harm.
TEST(Expression, ReadsOrAssignsCountsVariablesAndTargetsOnly) {
    // Places each name in a different role: x is read, y is read inside a call's argument, f is
    // called, z is text, and w is assigned in the second part of the chain.
    const auto tree = Tree::build("x + f(y) + \"z\" ; w = 1");
    ASSERT_TRUE(tree);
    EXPECT_TRUE(tree->reads_or_assigns("x"));
    EXPECT_TRUE(tree->reads_or_assigns("y"));
    // An assignment's target counts even though nothing reads it.
    EXPECT_TRUE(tree->reads_or_assigns("w"));
    // The name of a called function is no variable, although its argument y was found.
    EXPECT_FALSE(tree->reads_or_assigns("f"));
    EXPECT_FALSE(tree->reads_or_assigns("z"));
}

}  // namespace
