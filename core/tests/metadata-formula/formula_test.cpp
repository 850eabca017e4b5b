// Face formulas end to end: compiled with a face's options, evaluated at a time
// of day, with the value or the exact message a face author reads.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "horavelle_core/metadata/formula.hpp"

namespace {

using horavelle_core::TimeOfDay;
using namespace horavelle_core::metadata::formula;
using horavelle_core::settings::HourFormat;
using horavelle_core::settings::OptionValue;
using horavelle_core::settings::Rgb;
using horavelle_core::settings::SettingsMap;

// Takes face formulas from their text to a value or to the exact message. Compiling needs the text
// and the face's options, given as a SettingsMap or as OptionVariables made once for several
// formulas, and it also tries the formula at midnight; evaluating then needs a time of day. The
// table rows go through compile_and_evaluate with the options built here, while untried() leaves
// out the trial for formulas that fail at midnight or are evaluated without a time. The remaining
// tests check how formulas share and find option values, and how colours are blended.
SettingsMap face_options() {
    SettingsMap options;
    options.insert("glass", OptionValue::boolean(true));
    options.insert("color", OptionValue::color(Rgb{255, 0, 0}));
    options.insert("size", OptionValue::number(90));
    // Formulas see a time format as a number, 12 here and 24 for the next option, so `$format ==
    // 12` works as a test.
    options.insert("format", OptionValue::time_format(HourFormat::Hours12));
    options.insert("format24", OptionValue::time_format(HourFormat::Hours24));
    options.insert("hour", OptionValue::number(99));  // hidden by the time variable
    options.insert("a", OptionValue::boolean(true));
    options.insert("b", OptionValue::boolean(false));
    return options;
}

// The value's debug form, or the whole error message.
std::string compile_and_evaluate(std::string_view text, const TimeOfDay& time) {
    // The options are a temporary that is gone after this statement, so the expression has to hold
    // the option values it needs for the evaluation below.
    const auto expression = compile_formula(text, face_options());
    // The error is already the whole message, with the formula's text in it. Failures in the trial
    // at midnight come out here too, so `60 / $second` never reaches the evaluation below.
    if (!expression) return expression.error();
    const auto value = evaluate_formula(*expression, time);
    if (!value) return value.error();
    return debug_string(*value);
}

// One formula, the time it is evaluated at and what comes out. The time lists hour, minute, second
// and millisecond: {0, 0, 30, 500} gives 30 * 6 + 500 * 0.006 = 183.
struct Case {
    const char* formula;
    TimeOfDay time;
    const char* expected;
};

// All parts are zero, so $hour is 0 and $second is 0, while $hour12 is 12. Used for rows whose
// result doesn't depend on the time.
constexpr TimeOfDay midnight{};

// Whole numbers divide as such until the result becomes a Number. For `$hour12 / 2 % 2`, 18:00
// gives 6 / 2 = 3 and 3 % 2 = 1, but 17:00 gives 5 / 2 = 2 and 2 % 2 = 0. Operator words count
// only in lower case and as whole words: `1and 2` means 1 && 2, while `1and2` and `AND` are taken
// as names. Inside quotes nothing is replaced, so "$hour and #FF0000" comes back as written.
const Case cases[] = {
    // The time variables.
    {"$hour12 / 2 % 2", {18, 0, 0, 0}, "Number(1.0)"},
    {"$hour12 / 2 % 2", {17, 0, 0, 0}, "Number(0.0)"},
    {"$hour12 / 4 % 2", {9, 0, 0, 0}, "Number(0.0)"},
    {"$minute / 10", {0, 59, 0, 0}, "Number(5.0)"},
    {"$hour", {0, 30, 0, 0}, "Number(0.0)"},
    {"$hour12", {0, 30, 0, 0}, "Number(12.0)"},
    {"$hour * 100 + $hour12", {12, 5, 0, 0}, "Number(1212.0)"},
    {"$hour12", {13, 0, 0, 0}, "Number(1.0)"},
    {"$hour12", {23, 59, 0, 0}, "Number(11.0)"},
    {"$second * 6 + $millisecond * 0.006", {0, 0, 30, 500}, "Number(183.0)"},
    {"__hour", {13, 0, 0, 0}, "Number(13.0)"},
    // The options.
    {"$glass", midnight, "Boolean(true)"},
    {"$color", midnight, "Color((255, 0, 0))"},
    {"$size", midnight, "Number(90.0)"},
    {"$format", midnight, "Number(12.0)"},
    {"$format24", midnight, "Number(24.0)"},
    {"$color == #FF0000", midnight, "Boolean(true)"},
    {"$color == \"#FF0000\"", midnight, "Boolean(false)"},
    {"if($format == 12, $hour12, $hour)", {15, 0, 0, 0}, "Number(3.0)"},
    // Operator words.
    {"not $glass", midnight, "Boolean(false)"},
    {"$size gt 50 and $glass", midnight, "Boolean(true)"},
    {"$size le 50 or not $b", midnight, "Boolean(true)"},
    // Nothing short-circuits, written as words either.
    {"$glass or $nope", midnight, "formula '$glass or $nope' fails: unknown variable $nope"},
    {"if($hour lt 12, 1, 2)", {9, 0, 0, 0}, "Number(1.0)"},
    {"$hour ge 12", {12, 0, 0, 0}, "Boolean(true)"},
    {"1and 2", midnight, "formula '1and 2' fails: Expected a Value::Boolean, but got Int(1)."},
    {"1and2", midnight, "formula '1and2' fails: unknown name 1and2: variables are written with $, such as $hour"},
    {"AND", midnight, "formula 'AND' fails: unknown name AND: variables are written with $, such as $hour"},
    // Results that are no value.
    {"\"#FF0000\"", midnight, "Color((255, 0, 0))"},
    {"\"red\"", midnight, "formula '\"red\"' fails: gives the text \"red\", not a value"},
    {"\"$hour and #FF0000\"", midnight,
     "formula '\"$hour and #FF0000\"' fails: gives the text \"$hour and #FF0000\", not a value"},
    {"\"a\\\"b\"", midnight, "formula '\"a\\\"b\"' fails: gives the text \"a\\\"b\", not a value"},
    {"typeof($hour)", midnight, "formula 'typeof($hour)' fails: gives the text \"int\", not a value"},
    {"(1, 2)", midnight, "formula '(1, 2)' fails: gives no value"},
    {"()", midnight, "formula '()' fails: gives no value"},
    {"", midnight, "formula '' fails: gives no value"},
    // Unknown names.
    {"$minutes", midnight, "formula '$minutes' fails: unknown variable $minutes"},
    {"$", midnight, "formula '$' fails: unknown variable $"},
    {"hour", midnight, "formula 'hour' fails: unknown name hour: variables are written with $, such as $hour"},
    {"$key-x", midnight, "formula '$key-x' fails: unknown variable $key"},
    {"foo(1)", midnight, "formula 'foo(1)' fails: Function identifier is not bound to anything by context: \"foo\"."},
    {"$x(1)", midnight, "formula '$x(1)' fails: Function identifier is not bound to anything by context: \"$x\"."},
    {"true && \"a__b\"", midnight, "formula 'true && \"a__b\"' fails: Expected a Value::Boolean, but got String(\"a$b\")."},
    {"true && \"___\"", midnight, "formula 'true && \"___\"' fails: Expected a Value::Boolean, but got String(\"$_\")."},
    // Colour functions.
    {"mix(#000000, #ffffff, 0.5)", midnight, "Color((128, 128, 128))"},
    {"darken(#ff8000, 0.25)", midnight, "Color((191, 96, 0))"},
    {"lighten(#000000, 2)", midnight, "Color((255, 255, 255))"},
    {"mix(#ff0000, #0000ff, -1)", midnight, "Color((255, 0, 0))"},
    {"darken(#ff0000, 1)", midnight, "Color((0, 0, 0))"},
    {"darken($color, 0.5)", midnight, "Color((128, 0, 0))"},
    {"mix(#ff0000, \"#00FF00\", 1)", midnight, "Color((0, 255, 0))"},
    {"darken(\"#ff0000 \", 0.5)", midnight, "Color((128, 0, 0))"},
    {"darken(mix(#ff0000, #00ff00, 0.5), 0.5) == #404000", midnight, "Boolean(true)"},
    {"mix(#ff0000, 0.5)", midnight, "formula 'mix(#ff0000, 0.5)' fails: Error: write mix(color, color, share)"},
    {"darken(#ff0000)", midnight, "formula 'darken(#ff0000)' fails: Error: write darken(color, share)"},
    {"darken(#ff0000, true)", midnight, "formula 'darken(#ff0000, true)' fails: Error: write darken(color, share)"},
    {"lighten(\"#ff00\", 0.5)", midnight, "formula 'lighten(\"#ff00\", 0.5)' fails: Error: write lighten(color, share)"},
    {"darken(\" #ff0000\", 0.5)", midnight,
     "formula 'darken(\" #ff0000\", 0.5)' fails: Error: write darken(color, share)"},
    {"darken(#ff00, 0.5)", midnight,
     "formula 'darken(#ff00, 0.5)' fails: unknown name #ff00: variables are written with $, such as $hour"},
    // Evaluation failures and parse failures.
    {"1 / 0", midnight, "formula '1 / 0' fails: Error dividing 1 / 0"},
    {"60 / $second", midnight, "formula '60 / $second' fails: Error dividing 60 / 0"},
    {"\"x\" + 1", midnight,
     "formula '\"x\" + 1' fails: The operator Add was called with a wrong combination of types: [String, Int]"},
    {"x = 1", midnight, "formula 'x = 1' fails: Cannot manipulate context"},
    {"$hour12 +", midnight, "formula '$hour12 +' fails: An operator expected 2 arguments, but got 1."},
    {"if(true, 1)", midnight,
     "formula 'if(true, 1)' fails: Expected a Value::Tuple of length 3, but got Tuple([Boolean(true), Int(1)])."},
    {"1 2", midnight, "formula '1 2' does not parse: Tried to append a node to a leaf node."},
    {"($hour", midnight, "formula '($hour' does not parse: Found an unmatched opening parenthesis '('."},
    {"\"abc", midnight, "formula '\"abc' does not parse: Found an unmatched double quote '\"'"},
    {"1 /* one", midnight, "formula '1 /* one' does not parse: Error: unmatched inline comment"},
    {"$a & $b", midnight, "formula '$a & $b' does not parse: Found a partial token '&' that should not be followed by ' '."},
    {"$a &$b", midnight, "formula '$a &$b' does not parse: Found a partial token '&' that should not be followed by '$b'."},
    {"$a &", midnight,
     "formula '$a &' does not parse: Found a partial token '&' that should be followed by another partial token."},
};

// Colours are compared as text. A bare #FF0000 equals the colour option whatever its case, but the
// quoted "#FF0000" keeps its capitals and differs from the option's lower-case text. In messages
// two underscores are shown as $, from the left, so "a__b" appears as "a$b" and "___" as "$_".
TEST(Formula, CompilesAndEvaluatesLikeFaceAuthorsExpect) {
    // Colour functions work on each byte and round the result. darken(#ff8000, 0.25) gives 255 *
    // 0.75 = 191.25, so 191, and 128 * 0.75 = 96. Shares outside 0 to 1 are held to that range: 2
    // acts as 1 and -1 as 0. The nested row mixes to (128, 128, 0) and darkens that to (64, 64,
    // 0), which is #404000.
    for (const Case& c : cases) {
        EXPECT_EQ(compile_and_evaluate(c.formula, c.time), c.expected) << "formula: " << c.formula;
    }
}

// Made without the trial at midnight, for formulas that fail there.
ValueExpression untried(std::string_view text, const SettingsMap& options = {}) {
    // Translating checks the structure and names the option values but evaluates nothing, so a
    // division by zero or an unknown variable gets through to the caller.
    auto compiled = translate_formula(text, options);
    // An ASSERT can't be used in a function that returns a value. The next line needs a translated
    // formula, so callers must pass text that parses.
    EXPECT_TRUE(compiled) << text;
    return ValueExpression(std::string(text), std::move(*compiled));
}

TEST(Formula, WithoutTimeOnlyOptionsExist) {
    const auto options = face_options();
    // evaluate() gives the bare reason. The words "formula '...' fails:" around it in the table
    // above are added elsewhere, so this message has no such prefix.
    EXPECT_EQ(untried("$hour", {}).evaluate(std::nullopt), std::unexpected(std::string("unknown variable $hour")));
    // The same option is hidden in the last check of this test: without a time $hour finds the
    // option's 99, with 07:00 it finds 7.
    EXPECT_EQ(untried("$hour", options).evaluate(std::nullopt), FormulaValue::number(99));
    EXPECT_EQ(untried("$size * 2", options).evaluate(std::nullopt), FormulaValue::number(180));
    EXPECT_EQ(untried("$hour", options).evaluate(TimeOfDay{7, 0, 0, 0}), FormulaValue::number(7));
}

TEST(Formula, EvaluateNumberNeverFails) {
    // The second is 0, so `1 / $second` is a whole division by zero and shows that an error counts
    // as 0.
    const TimeOfDay time{10, 0, 0, 0};
    // Booleans count as 1 or 0; colours, texts and unknown names count as 0. The result is a
    // float, so 1e300 is too large and becomes infinity, while 3.4028235e38, the largest float,
    // stays finite.
    const struct {
        const char* formula;
        float expected;
    } cases[] = {
        {"true", 1.0f},          {"false", 0.0f},      {"#ff0000", 0.0f},        {"$nosuchoption", 0.0f},
        {"15 / 2", 7.0f},        {"15 / 2.0", 7.5f},   {"1 / $second", 0.0f},    {"\"text\"", 0.0f},
        {"1e300", INFINITY},     {"-1e300", -INFINITY}, {"3.4028235e38", 3.4028235e38f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(evaluate_number(untried(c.formula), time), c.expected) << c.formula;
    }
    // Stands outside the table because not-a-number equals nothing, itself included, so the
    // comparison in the loop would fail for it.
    EXPECT_TRUE(std::isnan(evaluate_number(untried("0.0 / 0"), time)));
}

TEST(Formula, UsesFindsVariablesWrittenWithDollar) {
    EXPECT_TRUE(untried("$millisecond * 0.006").uses("millisecond"));
    EXPECT_TRUE(untried("$second * 6 + $millisecond * 0.006").uses("millisecond"));
    EXPECT_FALSE(untried("$second * 6").uses("millisecond"));
    // Within quotes the name is plain text, so a search of the formula's text alone would give the
    // wrong answer here.
    EXPECT_FALSE(untried("\"$millisecond\" == \"\"").uses("millisecond"));
    // Without the dollar sign it is an unknown name, not the time variable.
    EXPECT_FALSE(untried("millisecond").uses("millisecond"));
    // An assignment's target counts as a use. Evaluating this formula fails, which is why the
    // expression is made without the trial.
    EXPECT_TRUE(untried("$millisecond = 1").uses("millisecond"));
}

TEST(Formula, ValueExpressionsShareTheirCompiledFormula) {
    auto compiled = compile_formula("$size * 2", face_options());
    ASSERT_TRUE(compiled);
    const ValueExpression copy = *compiled;
    // Compares addresses, not contents: copying an expression must not copy the compiled formula.
    EXPECT_EQ(&copy.compiled(), &compiled->compiled());
    EXPECT_EQ(copy.text(), "$size * 2");
    // Formatting needs only the text, so it works without a compiled formula. The quote, the
    // backslash and the line break are written as escapes.
    EXPECT_EQ(fmt::format("{}", ValueExpression("a\"b\\c\n", nullptr)), "ValueExpression(\"a\\\"b\\\\c\\n\")");
    // An expression without a formula gives an error when evaluated and must not follow its null
    // pointer.
    EXPECT_EQ(ValueExpression().evaluate(midnight), std::unexpected(std::string("gives no value")));
}

TEST(Formula, OptionVariablesFollowTheMapOrder) {
    // Filled out of order on purpose: size goes in first and comes out last.
    SettingsMap options;
    options.insert("size", OptionValue::number(-5));
    options.insert("color", OptionValue::color(Rgb{0xAB, 0xCD, 0xEF}));
    // Auto has no number of its own and reads as 24, like Hours24.
    options.insert("format", OptionValue::time_format(HourFormat::Auto));
    options.insert("glass", OptionValue::boolean(false));
    namespace ex = horavelle_core::metadata::formula::expression;
    // Sorted by key, with each option as the plain value a formula computes with: colours as
    // lower-case text, whole numbers as Int.
    const std::vector<OptionVariable> expected{
        {"color", ex::Value::string("#abcdef")},
        {"format", ex::Value::int_(24)},
        {"glass", ex::Value::boolean(false)},
        {"size", ex::Value::int_(-5)},
    };
    EXPECT_EQ(option_variables(options), expected);
}

TEST(Formula, FormulasOfAFaceShareItsOptionVariables) {
    // Keys in the map's byte order: upper case before lower case, digits
    // compared as text (o10 before o2), a key that is not ASCII last.
    SettingsMap options;
    for (int i = 0; i < 1000; ++i) options.insert(fmt::format("o{}", i), OptionValue::number(i));
    options.insert("Z", OptionValue::boolean(true));
    options.insert("a:b", OptionValue::color(Rgb{1, 2, 3}));
    options.insert("hour", OptionValue::number(99));
    options.insert("\xc3\xa9t\xc3\xa9", OptionValue::number(-1));

    // Declared outside the block below, so that they are still there when the OptionVariables they
    // were compiled with has been destroyed.
    ValueExpression sum;
    ValueExpression color;
    ValueExpression hour;
    {
        // Made once and passed to three formulas, instead of being derived again from the map for
        // each of them.
        const OptionVariables variables(options);
        for (int i = 0; i < 1000; ++i) {
            // A missing key must stop the test here, because the next line reads through the
            // pointer.
            ASSERT_NE(variables.find(fmt::format("o{}", i)), nullptr) << i;
            EXPECT_EQ(*variables.find(fmt::format("o{}", i)), expression::Value::int_(i));
        }
        EXPECT_EQ(*variables.find("\xc3\xa9t\xc3\xa9"), expression::Value::int_(-1));
        // One past the last key, o999. The next two lookups check that case matters, since only
        // "Z" exists, and that an empty name finds nothing.
        EXPECT_EQ(variables.find("o1000"), nullptr);
        EXPECT_EQ(variables.find("z"), nullptr);
        EXPECT_EQ(variables.find(""), nullptr);

        // Reads $o2 twice and two other options once each: 2 + 10 * 10 + 999 * 100 + 2 = 100004.
        auto compiled_sum = compile_formula("$o2 + $o10 * 10 + $o999 * 100 + $o2", variables);
        // The key contains a colon, so the whole of `$a:b` must be read as one name.
        auto compiled_color = compile_formula("if($Z, $a:b, #000000)", variables);
        auto translated_hour = translate_formula("$hour", variables);
        ASSERT_TRUE(compiled_sum && compiled_color && translated_hour);
        sum = *compiled_sum;
        color = *compiled_color;
        hour = ValueExpression("$hour", std::move(*translated_hour));
    }
    // The formulas hold the variables: they outlive everything else made for the face.
    EXPECT_EQ(sum.evaluate(midnight), FormulaValue::number(2 + 100 + 99900 + 2));
    // Uses options alone, so it needs no time.
    EXPECT_EQ(color.evaluate(std::nullopt), FormulaValue::color(Rgb{1, 2, 3}));
    EXPECT_EQ(hour.evaluate(TimeOfDay{7, 0, 0, 0}), FormulaValue::number(7));
    EXPECT_EQ(hour.evaluate(std::nullopt), FormulaValue::number(99));
    const OptionVariables none(SettingsMap{});
    // Names arrive here in their translated form, with two underscores in place of the dollar
    // sign. The time is enough to answer __hour, even with no options.
    EXPECT_EQ(formula_variable("__hour", TimeOfDay{7, 0, 0, 0}, none), expression::Value::int_(7));
    EXPECT_EQ(formula_variable("__hour", std::nullopt, none), std::nullopt);
    EXPECT_EQ(formula_variable("__o1", std::nullopt, OptionVariables(options)), expression::Value::int_(1));
    // Without the two underscores even an existing key is not found, which keeps a bare name in a
    // formula from reading an option.
    EXPECT_EQ(formula_variable("o1", std::nullopt, OptionVariables(options)), std::nullopt);
}

TEST(Formula, BlendColorInterpolatesBytes) {
    // Halfway between 0 and 255 is 127.5, which rounds up to 128.
    EXPECT_EQ(blend_color(ColorFunction::Mix, Rgb{0, 0, 0}, Rgb{255, 255, 255}, 0.5), (Rgb{128, 128, 128}));
    EXPECT_EQ(blend_color(ColorFunction::Darken, Rgb{10, 20, 30}, Rgb{255, 255, 255}, 0.0), (Rgb{10, 20, 30}));
    // A share that is not a number makes each byte 0. The result is black, not the unchanged first
    // colour that a share of 0 would give.
    EXPECT_EQ(blend_color(ColorFunction::Lighten, Rgb{10, 20, 30}, Rgb{}, NAN), (Rgb{0, 0, 0}));
}

}  // namespace
