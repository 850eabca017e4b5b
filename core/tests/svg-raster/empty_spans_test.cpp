// Character data that librsvg would lay out empty is written as a zero-width
// space: at a large enough scale an empty piece of text ends the process,
// and the pictures are otherwise the same.

#include "raster_support.hpp"
#include "svg/raster/empty_spans.hpp"
#include "svg/raster/internal.hpp"

#include "horavelle_platform/xml.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace raster = horavelle_core::svg::raster;
namespace detail = raster::detail;
namespace xml = horavelle_platform::xml;
using namespace raster_test;

namespace {

constexpr const char* SIZE = R"~(width="900" height="900" xmlns:xlink="http://www.w3.org/1999/xlink")~";

std::string edited(const std::string& text) {
    const auto document = xml::parse(text);
    EXPECT_TRUE(document) << text;
    if (!document) return {};
    std::vector<xml::ByteRange> cuts;
    for (const xml::Node& node : document->nodes()) {
        if (node.is_element() && node.local_name == "metadata") cuts.push_back(node.range);
    }
    return detail::apply_edits(text, detail::empty_span_edits(*document, cuts));
}

}  // namespace

TEST(EmptySpans, RunsThatLibrsvgTakesOutEntirelyBecomeAZeroWidthSpace) {
    constexpr const char* Z = "&#x200B;";
    const struct {
        const char* what;
        std::string body;
        std::string expected;
    } cases[] = {
        {"indented tspans: first and last runs, not the spaces between",
         "<text>\n  <tspan>A</tspan>\n  <tspan>B</tspan>\n</text>",
         fmt::format("<text>{}<tspan>A</tspan>\n  <tspan>B</tspan>{}</text>", Z, Z)},
        {"a line break alone between two elements", "<text><tspan>A</tspan>\n<tspan>B</tspan></text>",
         fmt::format("<text><tspan>A</tspan>{}<tspan>B</tspan></text>", Z)},
        {"a run split by a comment is one run", "<text><tspan>A</tspan> <!-- c -->\n</text>",
         fmt::format("<text><tspan>A</tspan>{}<!-- c --></text>", Z)},
        {"letters after white space", "<text>A<!-- c --> </text>", "<text>A<!-- c --> </text>"},
        {"no-break space", "<text>&#xA0;</text>", fmt::format("<text>{}</text>", Z)},
        {"a zero-width space is no white space", "<text>&#x200B;</text>", "<text>&#x200B;</text>"},
        {"link inside text", "<text><a> </a></text>", fmt::format("<text><a>{}</a></text>", Z)},
        {"white space kept", R"~(<text xml:space="preserve"> <tspan>A</tspan></text>)~",
         R"~(<text xml:space="preserve"> <tspan>A</tspan></text>)~"},
        {"white space kept by an ancestor, dropped again inside",
         R"~(<g xml:space="preserve"><text><tspan xml:space="default"> </tspan> </text></g>)~",
         fmt::format(R"~(<g xml:space="preserve"><text><tspan xml:space="default">{}</tspan> </text></g>)~", Z)},
        {"what a tref takes, at any depth",
         "<defs><g id=\"s\">\n<text>A</text> </g></defs><text><tref xlink:href=\"#s\"/></text>",
         fmt::format("<defs><g id=\"s\">{}<text>A</text>{}</g></defs><text><tref xlink:href=\"#s\"/></text>", Z, Z)},
        {"white space of other elements", "<g>\n  <rect/>\n</g>", "<g>\n  <rect/>\n</g>"},
        {"the face's metadata", "<metadata><text> </text></metadata>", "<metadata><text> </text></metadata>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(edited(svg(SIZE, c.body)), svg(SIZE, c.expected)) << c.what;
    }
}

// Drawn at a scale where an empty piece of text ends the process (from
// 2^31 / (12 * 1024) device pixels per user unit, whatever the font size),
// in a process of its own: the face draws. (Its small font keeps it within
// the largest size on the device that text may have.)
TEST(EmptySpans, IndentedTextDrawsAtAnyScale) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* scale : {"4e6", "1e7"}) {
        const std::string text = svg(SIZE, fmt::format("<g id=\"g\" transform=\"scale({})\"><text font-size=\"0.0005\">\n"
                                                       "  <tspan>A</tspan>\n  <tspan>B</tspan>\n</text></g>",
                                                       scale));
        EXPECT_EXIT(
            {
                auto tree = raster::parse_svg_tree(text);
                if (!tree) std::_Exit(2);
                (void)raster::render_tree_to_fit(*tree, 90, 90);
                (void)raster::render_group_at_window_scale(*tree, "g", 90, 90);
                // Without exit-time handlers: the leak check would report what
                // cairo keeps of a font it could not make.
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "")
            << scale;
    }
}

// Horizontal text with its runs written as zero-width spaces comes out as
// librsvg draws the text as it was, to a level of rounding. (Vertical text
// anchored at its middle or end moves: librsvg counts the height of an
// empty piece in Pango's default font, and of a zero-width space in the
// text's own font.)
TEST(EmptySpans, HorizontalTextComesOutAsLibrsvgDrawsItAsItWas) {
    const char* bodies[] = {
        "<text x=\"450\" y=\"300\" font-size=\"90\" text-anchor=\"middle\">\n  <tspan dx=\"40\">12</tspan>\n  "
        "<tspan fill=\"red\">34</tspan>\n</text>",
        "<text x=\"450\" y=\"600\" font-size=\"90\" text-anchor=\"end\" direction=\"rtl\"><tspan>A</tspan>\n"
        "<tspan dy=\"20\">B</tspan>\n</text>",
    };
    for (const char* body : bodies) {
        const std::string text = svg(R"~(width="900" height="900" viewBox="0 0 900 900")~", body);
        auto tree = raster::parse_svg_tree(text);
        ASSERT_TRUE(tree) << tree.error();
        const auto ours = raster::render_tree_to_fit(*tree, 300, 300);

        auto original = raster::Pixmap::create(300, 300);
        ASSERT_TRUE(original);
        {
            auto handle = detail::load_handle(text);
            ASSERT_TRUE(handle);
            detail::CairoCanvas canvas(*original, false);
            const RsvgRectangle viewport{0, 0, 300, 300};
            ASSERT_TRUE(rsvg_handle_render_document(handle->get(), canvas.cr(), &viewport, nullptr));
        }
        const bool close = std::ranges::equal(ours.data(), original->data(), [](std::uint8_t a, std::uint8_t b) {
            return std::abs(int(a) - int(b)) <= 1;
        });
        EXPECT_TRUE(close) << body;
    }
}
