// Debug forms of the parsed model, as the renderer logs them and quotes them in errors.

#include <gtest/gtest.h>

#include "horavelle_core/metadata/model.hpp"

namespace {

using namespace horavelle_core::metadata::parser;
using horavelle_core::metadata::formula::compile_formula;

// Callers must pass text that compiles, since the result is dereferenced even after a failed
// expectation. EXPECT is used because gtest's ASSERT macros return without a value and do not
// build in a function that returns one.
ValueExpression formula(std::string_view text) {
    auto compiled = compile_formula(text, {});
    EXPECT_TRUE(compiled.has_value()) << compiled.error();
    return *compiled;
}

TEST(MetadataModelDebug, RotateShowsAbsentCentreAndPivotAsNone) {
    // A formula is shown by its source text, so the output can be compared with what the face
    // wrote.
    EXPECT_EQ(debug_string(ElementTransform{Rotate{formula("$hour * 30"), std::nullopt, std::nullopt}}),
              "Rotate { angle_expr: ValueExpression(\"$hour * 30\"), center: None, pivot: None }");
    // A whole coordinate keeps a decimal place: 200 prints as 200.0 beside 12.5.
    EXPECT_EQ(debug_string(ElementTransform{Rotate{formula("$second * 6"), Point{200.0f, 12.5f}, "pin"}}),
              "Rotate { angle_expr: ValueExpression(\"$second * 6\"), center: Some((200.0, 12.5)), "
              "pivot: Some(\"pin\") }");
}

TEST(MetadataModelDebug, TextAndSprite) {
    EXPECT_EQ(debug_string(ElementTransform{Text{formula("$minute")}}),
              "Text { value_expr: ValueExpression(\"$minute\") }");
    EXPECT_EQ(debug_string(ElementTransform{Sprite{formula("$second % 10"), std::nullopt}}),
              "Sprite { value_expr: ValueExpression(\"$second % 10\"), glyphs: None }");
    // Edge values: a quote in the marker name, which must come out escaped, coordinates large and
    // small enough to print with an exponent, and a fade of zero, which is still present and must
    // not read as None.
    const GlyphPlacement glyphs{"digit", "slot\"1", Point{1e16f, 1e-5f}, FadeDuration(0)};
    EXPECT_EQ(debug_string(ElementTransform{Sprite{formula("1"), glyphs}}),
              "Sprite { value_expr: ValueExpression(\"1\"), glyphs: Some(GlyphPlacement { prefix: \"digit\", "
              "marker: \"slot\\\"1\", position: Some((1e16, 1e-5)), fade: Some(0ns) }) }");
}

TEST(MetadataModelDebug, GlyphPlacementFields) {
    // The count is in milliseconds, so 1500 prints as 1.5s, while the zero above prints as 0ns.
    EXPECT_EQ(debug_string(GlyphPlacement{"g", "m", std::nullopt, FadeDuration(1500)}),
              "GlyphPlacement { prefix: \"g\", marker: \"m\", position: None, fade: Some(1.5s) }");
    EXPECT_EQ(debug_string(GlyphPlacement{"g", "m", std::nullopt, std::nullopt}),
              "GlyphPlacement { prefix: \"g\", marker: \"m\", position: None, fade: None }");
}

}  // namespace
