// The size formula of the first metadata block.

#include <gtest/gtest.h>

#include "parse_support.hpp"

namespace {

using namespace horavelle_test;
using horavelle_core::metadata::formula::evaluate_formula;
using horavelle_core::metadata::formula::FormulaValue;

// The value comes as text because one case expects NaN in it. It must match the parser's own
// spelling of the number, such as 5.5 rather than 5.50, since warnings are compared whole.
const std::string clamp_warning(std::string value) {
    return fmt::format("Size {}% at midnight is taken as the nearest of 10% and 100%", value);
}

// Each size is written into a real face and parsed. The parser trims the attribute, drops one
// trailing '%' and compiles the rest, so " 90 % " leaves "90 " with the inner space kept. A size
// outside 10 to 100 keeps its formula and only warns, while one that fails to compile or gives no
// number leaves no size at all.
TEST(MetadataSizeFormula, Table) {
    const struct {
        const char* size;
        std::optional<std::string> text;  // the compiled formula's text, none for no size
        // Compared as a whole list, so an extra warning fails the case just as a missing one does.
        std::vector<std::string> warnings;
    } cases[] = {
        {"90%", "90", {}},
        {" 90 % ", "90 ", {}},
        // Only one '%' goes; the other is an operator without its second operand.
        {"90%%",
         std::nullopt,
         {"Default size used: formula '90%' fails: An operator expected 2 arguments, but got 1."}},
        {"10", "10", {}},
        {"100", "100", {}},
        {"5", "5", {clamp_warning("5")}},
        {"150", "150", {clamp_warning("150")}},
        {"5.5", "5.5", {clamp_warning("5.5")}},
        {"0.0 / 0", "0.0 / 0", {clamp_warning("NaN")}},
        {"$seconds",
         std::nullopt,
         {"Default size used: size '$seconds' must give a number of percent, it gives true or false"}},
        {"#ff0000 %",
         std::nullopt,
         {"Default size used: size '#ff0000 %' must give a number of percent, it gives a color"}},
        {"$nosuch", std::nullopt, {"Default size used: formula '$nosuch' fails: unknown variable $nosuch"}},
    };
    for (const auto& c : cases) {
        LogCapture capture;
        // The option lets "$seconds" compile, so that case fails on the kind of its value and not
        // on an unknown variable. The size goes unescaped into a double-quoted attribute and must
        // therefore hold no double quote.
        const auto metadata =
            parse(face("<option name=\"seconds\" value=\"true\"/>", fmt::format("size=\"{}\"", c.size)));
        ASSERT_TRUE(metadata.has_value()) << c.size;
        const auto warnings = parser_warnings(capture);
        // This has to stop the test on a mismatch, because the text check dereferences the size.
        ASSERT_EQ(metadata->size.has_value(), c.text.has_value()) << c.size;
        if (c.text) {
            EXPECT_EQ(metadata->size->text(), *c.text);
        }
        EXPECT_EQ(warnings, c.warnings) << c.size;
    }
}

// The option's own value is 90 and the saved one 55. The formula reads 55, so a saved setting wins
// over the face's default.
TEST(MetadataSizeFormula, ReadsOptionsAfterSavedSettings) {
    settings::SettingsMap saved;
    saved.insert("size", settings::OptionValue::number(55));
    const auto metadata = parse(face("<option name=\"size\" value=\"90\"/>", "size=\"$size%\""), saved);
    ASSERT_TRUE(metadata.has_value() && metadata->size.has_value());
    EXPECT_EQ(evaluate_formula(*metadata->size, {}), FormulaValue::number(55));
}

TEST(MetadataSizeFormula, OnlyTheFirstBlockCounts) {
    // The first block has no size: the second block's size is ignored.
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\"><horavelle/><g><horavelle size=\"50\"/></g></svg>";
    const auto metadata = parse(svg);
    ASSERT_TRUE(metadata.has_value());
    EXPECT_FALSE(metadata->size.has_value());

    // With a size on both blocks the first gives 40, and the 50 is not looked at.
    const std::string first_wins =
        "<svg xmlns=\"http://www.w3.org/2000/svg\"><horavelle size=\"40\"/><horavelle size=\"50\"/></svg>";
    const auto both = parse(first_wins);
    ASSERT_TRUE(both.has_value() && both->size.has_value());
    EXPECT_EQ(both->size->text(), "40");
}

// Both the element and the attribute carry the prefix h. An attribute h:size is not read as size,
// and the face still parses.
TEST(MetadataSizeFormula, NamespacedSizeAttributeIsNotTheSize) {
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:h=\"urn:x\"><h:horavelle h:size=\"50\"/></svg>";
    const auto metadata = parse(svg);
    ASSERT_TRUE(metadata.has_value());
    EXPECT_FALSE(metadata->size.has_value());
}

}  // namespace
