#include "horavelle_core/svg/processor.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace horavelle_core::svg::processor;

std::string read_fixture(const char* name) {
    std::ifstream in(std::string(HORAVELLE_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// `text` with the first occurrence of `old` after `anchor` replaced by `replacement`.
std::string with_replaced(std::string text, std::string_view anchor, std::string_view old, std::string_view replacement) {
    const auto at = text.find(old, text.find(anchor));
    EXPECT_NE(at, std::string::npos) << old;
    if (at != std::string::npos) text.replace(at, old.size(), replacement);
    return text;
}

TEST(ReplaceElementText, ReplacesTheFirstTextNodeAndNothingElse) {
    const std::string svg = read_fixture("processor-digits.svg");
    struct Case {
        const char* id;
        std::string_view new_text;
        std::string expected;
    };
    const Case cases[] = {
        // A group: its first text element, whose attributes (an entity included) stay as written.
        // The block's <text id="d"> before it is no part of the drawing.
        {"d", "7", with_replaced(svg, "id=\"label\"", ">12<", ">7<")},
        // The element itself is the text element; a prefixed text is a text too.
        {"label", "345", with_replaced(svg, "id=\"label\"", ">12<", ">345<")},
        // Content over several lines is replaced as a whole.
        {"spread", "9", with_replaced(svg, "id=\"spread\"", ">\n    12\n  <", ">9<")},
        // Only a direct text node counts: none here.
        {"only-tspan", "0", svg},
        // The blank before the tspan is the first text node.
        {"space-then-tspan", "0", with_replaced(svg, "id=\"space-then-tspan\"", "> <tspan>", ">0<tspan>")},
        {"no-text", "0", svg},
        {"missing", "0", svg},
        {"meta-only", "0", svg},
        // Inserted unescaped, as the caller asked.
        {"label", "1&2", with_replaced(svg, "id=\"label\"", ">12<", ">1&2<")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(replace_element_text(svg, c.id, c.new_text), c.expected);
    }
}

TEST(ReplaceElementText, TextThatDoesNotParseComesBackUnchanged) {
    const std::string broken = "<svg><text id='t'>1</text>";
    EXPECT_EQ(replace_element_text(broken, "t", "2"), broken);
    EXPECT_EQ(replace_element_text("", "t", "2"), "");
}

TEST(GlyphIds, NamesTheTenDigitsInOrder) {
    EXPECT_EQ(glyph_ids("beads"), (std::vector<std::string>{"beads_0", "beads_1", "beads_2", "beads_3", "beads_4",
                                                           "beads_5", "beads_6", "beads_7", "beads_8", "beads_9"}));
    const auto empty = glyph_ids("");
    ASSERT_EQ(empty.size(), 10u);
    EXPECT_EQ(empty.front(), "_0");
    EXPECT_EQ(empty.back(), "_9");
}

}  // namespace
