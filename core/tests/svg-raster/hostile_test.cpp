/*
 * Puts drawings with extreme nesting, sizes, numbers and references through the SVG raster code.
 * Each test builds a document as text and hands it to parse_svg_tree, which yields a tree or an
 * error; the render and measuring calls run only on a tree. The first test accepts either outcome
 * and fails only if a call crashes or never returns, while the other two pin exact sizes, a pixel
 * and the error text at the nesting limit.
 */
#include "raster_support.hpp"
#include "horavelle_platform/xml.hpp"

#include <gtest/gtest.h>

namespace raster = horavelle_core::svg::raster;
using namespace raster_test;

namespace {

// Each outer group has an opacity below 1, so it needs compositing of its own and is no plain
// wrapper. A depth of 5000 is far past the 256 levels the last test pins, so parse_svg_tree
// refuses it.
std::string deeply_nested(int depth) {
    std::string body;
    for (int i = 0; i < depth; ++i) body += R"~(<g opacity="0.9">)~";
    body += R"~(<g id="deep"><rect width="5" height="5"/></g>)~";
    for (int i = 0; i < depth; ++i) body += "</g>";
    return svg(R"~(width="10" height="10")~", body);
}

}  // namespace

TEST(HostileDrawings, NeverCrashAndEndInAValueOrAnError) {
    const std::string cases[] = {
        deeply_nested(5000),
        svg(R"~(width="10" height="10" xmlns:xlink="http://www.w3.org/1999/xlink")~",
            R"~(<g id="deep"><use xlink:href="#deep"/><rect width="5" height="5"/></g>)~"),
        svg(R"~(width="1e40" height="10")~", R"~(<g id="deep"><rect width="5" height="5"/></g>)~"),
        svg(R"~(viewBox="0 0 1e-30 1e-30")~", R"~(<g id="deep"><rect width="5e-31" height="5e-31"/></g>)~"),
        svg(R"~(width="nan" height="-5")~", R"~(<g id="deep"><rect width="5" height="5"/></g>)~"),
        svg(R"~(width="10" height="10")~",
            R"~(<filter id="f" x="-1e30" y="nan" width="1e300" height="-4"><feGaussianBlur stdDeviation="1e9"/></filter>
                <g id="deep" filter="url(#f)" style="filter:url(#f);filter:;filter:url(#"><rect width="5" height="5"/></g>)~"),
        svg(R"~(width="10" height="10" preserveAspectRatio="xM")~",
            R"~(<g transform="translate(0 1e30)"><g id="deep"><rect width="5" height="5"/></g></g>)~"),
    };
    for (const std::string& text : cases) {
        auto tree = raster::parse_svg_tree(text);
        if (!tree) continue;  // refused is fine
        (void)raster::render_tree_to_fit(*tree, 64, 64);
        (void)raster::render_group_at_window_scale(*tree, "deep", 64, 64);
        (void)raster::render_group_cropped(*tree, "deep", 3.0f);
        (void)raster::marker_point(*tree, "deep");
        (void)raster::drawing_bounds(*tree);
    }
}

TEST(HostileDrawings, SizesAreAlwaysPositiveAndFinite) {
    // A zero size is refused; librsvg drops a width it cannot use, and the
    // default takes its place.
    EXPECT_FALSE(raster::parse_svg_tree(svg(R"~(width="0" height="10")~", "")));
    // 1e40 does not fit a float, whose largest value is about 3.4e38, and -3 is negative; both
    // give way to a width of 100 while the usable height of 10 stays.
    for (const char* attributes : {R"~(width="1e40" height="10")~", R"~(width="-3" height="10")~"}) {
        auto tree = raster::parse_svg_tree(svg(attributes, ""));
        ASSERT_TRUE(tree) << attributes;
        EXPECT_FLOAT_EQ(tree->width(), 100) << attributes;
        EXPECT_FLOAT_EQ(tree->height(), 10) << attributes;
    }
}

TEST(HostileDrawings, TheReadersDepthLimitIsWhereTheDrawingLibraryStops) {
    namespace xml = horavelle_platform::xml;
    // The red square lies `levels` below the root: plain groups, then the group "deep" and the square.
    auto drawing = [](std::uint32_t levels) {
        std::string body;
        // Comparing i + 2 with levels, not i with levels - 2, keeps the unsigned count from
        // wrapping when levels is below 2. For 256 levels this opens 254 groups, which puts "deep"
        // at 255 and the square at 256.
        for (std::uint32_t i = 0; i + 2 < levels; ++i) body += "<g>";
        body += R"~(<g id="deep"><rect width="10" height="10" fill="#ff0000"/></g>)~";
        for (std::uint32_t i = 0; i + 2 < levels; ++i) body += "</g>";
        return svg(R"~(width="10" height="10")~", body);
    };

    // At the limit the library draws it, so no face it can draw is refused.
    auto tree = raster::parse_svg_tree(drawing(xml::max_element_depth));
    ASSERT_TRUE(tree) << tree.error();
    const auto whole = raster::render_tree_to_fit(*tree, 10, 10);
    EXPECT_EQ(whole.pixel(5, 5)[0], 255);
    EXPECT_TRUE(raster::render_group_cropped(*tree, "deep", 1.0f));

    // One level deeper the reader refuses it before the library sees the text.
    const auto deeper = raster::parse_svg_tree(drawing(xml::max_element_depth + 1));
    ASSERT_FALSE(deeper);
    // The position after "at" is not compared. The 256 is spelled out, so a new max_element_depth
    // needs a new text here.
    EXPECT_TRUE(deeper.error().starts_with("the document nests elements more than 256 levels below the root at "))
        << deeper.error();
}
