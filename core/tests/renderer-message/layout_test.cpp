/*
 * Checks the numbers and the SVG text that a message picture is built from, without drawing
 * anything. A window size becomes a layout, and the layout with the texts becomes one SVG
 * document. Numbers are compared in the text form that goes into that document, so layout, number
 * format and escaping are tested as they work together.
 */
#include "horavelle_core/renderer/message/layout.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

namespace {

using namespace horavelle_core::renderer::message;

constexpr std::array<std::string_view, 2> lines{"Line one.", "Line two."};

// The logo's side is a fifth of the height, 600 / 5 = 120, and it is centred: (800 - 120) / 2 =
// 340.
TEST(MessageLayout, PlacesLogoAndTextsIn800x600) {
    const MessageLayout layout = message_layout(800, 600);
    EXPECT_EQ(layout.logo_side, 120.0f);
    EXPECT_EQ(layout.logo_left, 340.0f);
    EXPECT_EQ(layout.logo_top, 180.0f);
    EXPECT_EQ(format_float(layout.title_size), "19.2");
    EXPECT_EQ(format_float(layout.anchor_x), "400");
    EXPECT_EQ(format_float(layout.title_y), "342.24");
    EXPECT_EQ(format_float(layout.line_size), "13.440001");
}

TEST(MessageLayout, WritesTheTextsAsOneSvgDocument) {
    const std::string svg = message_svg(message_layout(800, 600), 800, 600, {"Title", lines});
    EXPECT_EQ(svg,
              R"(<svg xmlns="http://www.w3.org/2000/svg" width="800" height="600" font-family="sans-serif" )"
              R"(text-anchor="middle">)"
              R"(<text x="400" y="342.24" font-size="19.2" fill="#e0e0e0">Title</text>)"
              R"(<text x="400" y="377.75998" font-size="13.440001" fill="#a0a0a0">Line one.</text>)"
              R"(<text x="400" y="397.91998" font-size="13.440001" fill="#a0a0a0">Line two.</text>)"
              R"(</svg>)");
}

// In proportion the title would be 19.2 * 200 / 600 = 6.4, so the minimum of 12 applies. The lines
// follow the title at 0.7 of its size, which gives 8.4.
TEST(MessageLayout, SmallWindowsKeepAReadableTitle) {
    const MessageLayout layout = message_layout(300, 200);
    EXPECT_EQ(layout.title_size, 12.0f);
    EXPECT_EQ(format_float(layout.line_size), "8.4");
    EXPECT_EQ(layout.logo_side, 40.0f);
}

TEST(MessageLayout, FloatsInTheirShortestFormWithoutExponent) {
    const struct {
        float value;
        std::string_view text;
    } cases[] = {
        {640.0f, "640"}, {12.5f, "12.5"}, {0.0f, "0"}, {0.1f, "0.1"}, {1e10f, "10000000000"},
        {1.5e-5f, "0.000015"}, {-3.25f, "-3.25"}, {16777216.0f, "16777216"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_float(c.value), c.text) << c.value;
}

TEST(MessageLayout, EscapesMarkupButNotQuotes) {
    // An entity already in the input is escaped again, so it shows as typed.
    EXPECT_EQ(escape_text(R"(a & b < c > "d" 'e' &amp;)"), R"(a &amp; b &lt; c &gt; "d" 'e' &amp;amp;)");
    const std::string svg = message_svg(message_layout(800, 600), 800, 600, {"<&>", {}});
    EXPECT_NE(svg.find(">&lt;&amp;&gt;</text>"), std::string::npos) << svg;
}

}  // namespace
