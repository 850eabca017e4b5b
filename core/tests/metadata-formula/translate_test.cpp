// The rewrite of the face syntax into the expression language.

#include <gtest/gtest.h>

#include "horavelle_core/metadata/formula.hpp"

namespace {

using horavelle_core::metadata::formula::translate_formula_text;

TEST(TranslateFormula, RewritesFaceSyntaxOnly) {
    const struct {
        const char* face;
        const char* evaluator;
    } cases[] = {
        {"$hour12 / 2 % 2", "__hour12 / 2 % 2"},
        {"not $seconds", " !  __seconds"},
        {"$color == #FF0000", "__color == \"#ff0000\""},
        {"\"$hour #FF0000 and\"", "\"$hour #FF0000 and\""},
        {"\"a\\\"$b\" + $c", "\"a\\\"$b\" + __c"},
        // An escaped backslash does not escape the quote after it: the literal ends there.
        {"\"a\\\\\" and $x", "\"a\\\\\"  &&  __x"},
        {"$", "__"},
        {"$a::b+1", "__a::b+1"},
        {"$key-x", "__key-x"},
        {"1and 2", "1 &&  2"},
        {"1and2", "1and2"},
        {"a or b", "a  ||  b"},
        {"$x lt 1 le 2 gt 3 ge 4", "__x  <  1  <=  2  >  3  >=  4"},
        {"And AND Or", "And AND Or"},
        {"__hour", "__hour"},
        {"#fff #ff00zz #ff00001 #aBc123_x", "#fff #ff00zz #ff00001 \"#abc123\"_x"},
        {"str::to_lowercase(\"X\")", "str::to_lowercase(\"X\")"},
        {"é and", "é  && "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(translate_formula_text(c.face), c.evaluator) << c.face;
    }
}

}  // namespace
