// Characters of text that no font has are written as U+FFFD: Pango's box
// for them overflows at some scales and ends the process.

#include "raster_support.hpp"
#include "svg/raster/missing_glyphs.hpp"

#include "horavelle_platform/xml.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace raster = horavelle_core::svg::raster;
namespace detail = raster::detail;
namespace xml = horavelle_platform::xml;
using namespace raster_test;

namespace {

constexpr const char* SIZE = R"~(width="900" height="900" xmlns:xlink="http://www.w3.org/1999/xlink")~";

// Fonts for ASCII and the replacement character only.
bool ascii_fonts(char32_t c) { return c < 0x80 || c == 0xfffd; }
bool no_fonts(char32_t) { return false; }

std::string edited(const std::string& text, detail::Covers covers) {
    const auto document = xml::parse(text);
    EXPECT_TRUE(document) << text;
    if (!document) return {};
    std::vector<xml::ByteRange> cuts;
    for (const xml::Node& node : document->nodes()) {
        if (node.is_element() && node.local_name == "metadata") cuts.push_back(node.range);
    }
    return detail::apply_edits(text, detail::missing_glyph_edits(*document, cuts, covers));
}

}  // namespace

TEST(MissingGlyphs, CharactersNoFontHasAreReplacedWhereTextIsLaidOut) {
    const struct {
        const char* what;
        const char* body;
        const char* expected;
        detail::Covers covers = ascii_fonts;
    } cases[] = {
        {"one in text", "<text>M&#xF0000;</text>", "<text>M\uFFFD</text>"},
        {"markup characters stay escaped", "<text>&lt;a&amp;b&gt;&#x0E01;<![CDATA[<&]]></text>",
         "<text>&lt;a&amp;b&gt;\uFFFD&lt;&amp;</text>"},
        {"a carriage return stays one", "<text>&#13;&#x6C34;</text>", "<text>&#13;\uFFFD</text>"},
        {"a control character", "<text>a&#x90;b</text>", "<text>a\uFFFDb</text>"},
        {"characters drawn as nothing stay", "<text>a&#x200D;&#xFE0F;&#xAD;&#x2066;&#xE0001;</text>",
         "<text>a&#x200D;&#xFE0F;&#xAD;&#x2066;&#xE0001;</text>"},
        {"tspan and link", "<text><tspan>&#x4E00;</tspan><a>&#x4E00;</a></text>",
         "<text><tspan>\uFFFD</tspan><a>\uFFFD</a></text>"},
        {"what a tref takes", "<defs><g id=\"s\"><desc>&#x4E00;</desc></g></defs><text><tref xlink:href=\"#s\"/></text>",
         "<defs><g id=\"s\"><desc>\uFFFD</desc></g></defs><text><tref xlink:href=\"#s\"/></text>"},
        {"other elements", "<desc>&#x4E00;</desc><g>&#x4E00;</g>", "<desc>&#x4E00;</desc><g>&#x4E00;</g>"},
        {"the face's metadata", "<metadata><text>&#x4E00;</text></metadata>",
         "<metadata><text>&#x4E00;</text></metadata>"},
        {"no font at all: left out", "<text>a&#x4E00;b</text>", "<text></text>", no_fonts},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(edited(svg(SIZE, c.body), c.covers), svg(SIZE, c.expected)) << c.what;
    }
}

// A character no font has, at a font size and scale where its box overflows
// (4,000 user units at a thousandth of a pixel per unit), in a process of
// its own: the face draws, its text written with a prefix or without.
TEST(MissingGlyphs, TextWithACharacterNoFontHasDrawsAtAnyScale) {
    ASSERT_FALSE(detail::any_font_covers(0xf0000)) << "a font has the test's character";
    ASSERT_TRUE(detail::any_font_covers('M'));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* text_element : {"text", "s:text"}) {
        const std::string text = svg(
            SIZE, fmt::format(R"~(<g id="g" transform="scale(0.001)" xmlns:s="http://www.w3.org/2000/svg">)~"
                              R"~(<{0} y="4000" font-size="4000">M&#xF0000;</{0}></g>)~",
                              text_element));
        EXPECT_EXIT(
            {
                auto tree = raster::parse_svg_tree(text);
                if (!tree) std::_Exit(2);
                (void)raster::render_tree_to_fit(*tree, 900, 900);
                // Without exit-time handlers: the leak check would report what
                // cairo keeps of a font it could not make.
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "")
            << text_element;
    }
}
