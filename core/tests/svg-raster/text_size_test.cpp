// Text too large for librsvg's text layout is refused before librsvg reads
// it, whichever way the drawing gives the size; text of the sizes drawings
// use is drawn.

#include "raster_support.hpp"
#include "svg/raster/data_url.hpp"
#include "svg/raster/screening.hpp"

#include "horavelle_core/svg/processor.hpp"
#include "horavelle_platform/xml.hpp"

#include <gtest/gtest.h>

namespace raster = horavelle_core::svg::raster;
namespace xml = horavelle_platform::xml;
using namespace raster_test;

namespace {

// One user unit is one pixel at the drawing's own size, since the viewBox and the width and height
// are the same. No xlink prefix is declared, so a body with references needs XLINK instead.
constexpr const char* SIZE = R"~(width="900" height="900" viewBox="0 0 900 900")~";
// The prefix has to be declared on the root because the bodies below write xlink:href, and an
// undeclared prefix could fail the parse for another reason than the text size.
constexpr const char* XLINK = R"~(width="900" height="900" xmlns:xlink="http://www.w3.org/1999/xlink")~";
// The message is compared whole, so the element that is too large must carry the id 't' in every
// body that expects it. Sizes are printed with six significant digits: 200000 stays as it is,
// while 20000000 becomes 2e+07.
const std::string REFUSED = "Element 't' has text too large to lay out (font size 2e+07)";

}  // namespace

// Every way a drawing reaches librsvg starts with its parse, and the parse
// refuses it: the whole drawing (background), a hand or glyph group drawn
// alone, a digit's copy with new digits, a marker, and the text wherever it
// stands in the drawing.
TEST(TextTooLarge, IsRefusedOnEveryWayToTheDrawingLibrary) {
    // The same element goes into every place below, so a case that differs in its result can
    // differ only by where the text stands.
    const std::string big = R"~(<text id="t" y="800" font-size="2e7">M</text>)~";
    // Being drawn is not a condition for the refusal: the last entry has the text in defs that
    // nothing refers to, and it must fail just like the background.
    const struct {
        const char* where;
        std::string body;
    } places[] = {
        {"background", big},
        {"hand", R"~(<g id="hand">)~" + big + "</g>"},
        {"glyph of a set", R"~(<g id="digits"><g id="digits_0">)~" + big + "</g></g>"},
        {"marker element drawn by a path",
         R"~(<marker id="m" markerWidth="9" markerHeight="9">)~" + big + R"~(</marker><path d="M1 1 L5 5" marker-end="url(#m)"/>)~"},
        {"pattern", R"~(<pattern id="p" width="9" height="9">)~" + big + R"~(</pattern><rect width="9" height="9" fill="url(#p)"/>)~"},
        {"mask", R"~(<mask id="k">)~" + big + R"~(</mask><rect width="9" height="9" mask="url(#k)"/>)~"},
        {"clip path", R"~(<clipPath id="c">)~" + big + R"~(</clipPath><rect width="9" height="9" clip-path="url(#c)"/>)~"},
        {"symbol drawn by use", R"~(<symbol id="s">)~" + big + R"~(</symbol><use xlink:href="#s"/>)~"},
        {"defs never drawn", "<defs>" + big + "</defs>"},
    };
    // The id exists in every body, so locate_markers has an element to look for and its failure
    // has to come from the text size.
    const std::vector<std::string> markers{"t"};
    for (const auto& place : places) {
        // The same string goes to all three calls below, which must agree on the very same
        // message.
        const std::string text = svg(XLINK, place.body);
        const auto tree = raster::parse_svg_tree(text);
        // The result is asserted to have failed before error() is read from it. An ASSERT leaves
        // the whole test, so the places after a failing one are not tried, and the streamed name
        // tells which one it was.
        ASSERT_FALSE(tree) << place.where;
        EXPECT_EQ(tree.error(), REFUSED) << place.where;
        // The 64 by 64 box plays no part in the outcome: the text is refused by its size in the
        // drawing, not by the size asked for.
        const auto size = raster::fitted_svg_size(text, 64, 64);
        ASSERT_FALSE(size) << place.where;
        EXPECT_EQ(size.error(), REFUSED) << place.where;
        const auto points = raster::locate_markers(text, markers);
        ASSERT_FALSE(points) << place.where;
        EXPECT_EQ(points.error(), REFUSED) << place.where;
    }
    // A digit's drawing is the face's text with the digits written into it.
    const std::string face = svg(SIZE, R"~(<g id="d"><text id="t" font-size="2e7">0</text></g>)~");
    // The call names the group 'd', yet the error names the text 't' inside it. Writing the 7
    // leaves the font-size attribute in place, so the resulting text must still be refused.
    const auto digit = raster::parse_svg_tree(horavelle_core::svg::processor::replace_element_text(face, "d", "7"));
    ASSERT_FALSE(digit);
    EXPECT_EQ(digit.error(), REFUSED);
}

// Every way CSS gives a size, each in a drawing whose text is small
// otherwise; the text that reaches past the limit is named with how far.
TEST(TextTooLarge, IsFoundWhicheverWayTheSizeIsGiven) {
    // Each body puts the id 't' on the element whose own computed size passes the limit, even
    // where an ancestor, a sheet or a use sets that size. In the tref case this is the tref and
    // not the text it refers to, which is small and has the id 's'.
    const struct {
        const char* way;
        // Cascade order matters in several bodies: an important declaration wins over a later
        // plain one and over the font-size attribute. In the escaped forms, \73 stands for the
        // letter s and \78 for x, so they spell font-size and px.
        const char* body;
        // The size is the computed one in user units, not the number as written. Absolute units
        // use 96 to the inch: 1.5e6pt * 96 / 72 = 2e6, 2e4in * 96 = 1.92e6, 5080cm / 2.54 * 96 =
        // 192000 and 12500pc * 16 = 200000. Relative ones multiply down the tree: larger twice
        // gives 9e4 * 1.2 * 1.2 = 129600, 40ex at half an em each gives 2e6, and nine groups of
        // 3em over the default 12 give 12 * 3^9 = 236196. A negative size is reported by its
        // magnitude.
        const char* size;
    } cases[] = {
        {"presentation attribute", R"~(<text id="t" font-size="2e6">M</text>)~", "2e+06"},
        {"tspan", R"~(<text><tspan id="t" font-size="2e6">M</tspan></text>)~", "2e+06"},
        {"link inside text", R"~(<text><a id="t" font-size="2e6">M</a></text>)~", "2e+06"},
        {"tref", R"~(<text id="s">M</text><text><tref id="t" xlink:href="#s" font-size="2e6"/></text>)~", "2e+06"},
        {"textPath", R"~(<path id="p" d="M0 9H900"/><text><textPath id="t" xlink:href="#p" font-size="2e6">M</textPath></text>)~",
         "2e+06"},
        {"empty text", R"~(<text id="t" font-size="2e6"/>)~", "2e+06"},
        {"style attribute", R"~(<text id="t" style="fill:red;font-size:2e6px">M</text>)~", "2e+06"},
        {"important style declaration before a small one",
         R"~(<text id="t" style="font-size:2e6px!important;font-size:9px">M</text>)~", "2e+06"},
        {"escaped property name", R"~(<text id="t" style="font-\73 ize:2e6px">M</text>)~", "2e+06"},
        {"font shorthand", R"~(<text id="t" style="font:italic bold 2e6px/1.2 serif">M</text>)~", "2e+06"},
        {"font attribute", R"~(<text id="t" font="2e6px serif">M</text>)~", "2e+06"},
        {"sheet, class", R"~(<style>.big{font-size:2e6px}</style><text id="t" class="x big">M</text>)~", "2e+06"},
        {"sheet, type under combinators and pseudo-classes",
         R"~(<style>svg > g text:first-child:not(.a){font-size:2e6px}</style><g><text id="t">M</text></g>)~", "2e+06"},
        {"sheet, id", R"~(<style>#t{font:2e6px serif}</style><text id="t">M</text>)~", "2e+06"},
        {"sheet, universal and important",
         R"~(<style>*{font-size:2e6px!important}</style><text id="t" font-size="9">M</text>)~", "2e+06"},
        {"sheet split by a comment", R"~(<style>text{font-si<!-- -->ze:2e6px}</style><text id="t">M</text>)~", "2e+06"},
        {"sheet in a CDATA section", R"~(<style><![CDATA[text{font-size:2e6px}]]></style><text id="t">M</text>)~",
         "2e+06"},
        {"sheet inside an at-rule", R"~(<style>@media all{text{font-size:2e6px}}</style><text id="t">M</text>)~",
         "2e+06"},
        {"sheet of a processing instruction",
         R"~(<?xml-stylesheet type="text/css" href="data:text/css;base64,dGV4dHtmb250LXNpemU6MmU2cHh9"?><text id="t">M</text>)~",
         "2e+06"},
        {"imported sheet",
         R"~(<style>@import url("data:text/css,text%7Bfont-size:2e6px%7D");</style><text id="t">M</text>)~", "2e+06"},
        {"inherited", R"~(<g font-size="2e6"><g><text id="t">M</text></g></g>)~", "2e+06"},
        {"em of the parent's", R"~(<g font-size="1e5"><text id="t" font-size="20em">M</text></g>)~", "2e+06"},
        {"ex of the parent's", R"~(<g font-size="1e5"><text id="t" font-size="40ex">M</text></g>)~", "2e+06"},
        {"percentage of the parent's", R"~(<g font-size="1e5"><text id="t" font-size="2000%">M</text></g>)~", "2e+06"},
        {"larger, twice", R"~(<g font-size="9e4"><g font-size="larger"><text id="t" font-size="larger">M</text></g></g>)~",
         "129600"},
        {"relative rule of a sheet at every level",
         R"~(<style>g{font-size:3em}</style><g><g><g><g><g><g><g><g><g><text id="t">M</text></g></g></g></g></g></g></g></g></g>)~",
         "236196"},
        {"points", R"~(<text id="t" font-size="1.5e6pt">M</text>)~", "2e+06"},
        {"inches", R"~(<text id="t" font-size="2e4in">M</text>)~", "1.92e+06"},
        {"centimetres", R"~(<text id="t" font-size="5080cm">M</text>)~", "192000"},
        {"millimetres", R"~(<text id="t" font-size="50800mm">M</text>)~", "192000"},
        {"picas", R"~(<text id="t" font-size="12500pc">M</text>)~", "200000"},
        {"unit in capitals", R"~(<text id="t" font-size="2E6PX">M</text>)~", "2e+06"},
        {"escaped unit", R"~(<text id="t" style="font-size:2e6p\78">M</text>)~", "2e+06"},
        {"negative", R"~(<text id="t" font-size="-2e6">M</text>)~", "2e+06"},
        {"just past the limit", R"~(<text id="t" font-size="50001">M</text>)~", "50001"},
        {"from the use that draws it", R"~(<defs><text id="t" font-size="2em">M</text></defs><use xlink:href="#t" font-size="1e6"/>)~",
         "2e+06"},
        {"down a chain of uses",
         R"~(<defs><text id="t" font-size="2em">M</text><g id="u"><use xlink:href="#t"/></g></defs><use href="#u" font-size="1e6"/>)~",
         "2e+06"},
    };
    for (const auto& c : cases) {
        // XLINK serves all the cases, also those without references, so that each body differs
        // from the others only in how the size is given.
        const auto tree = raster::parse_svg_tree(svg(XLINK, c.body));
        ASSERT_FALSE(tree) << c.way;
        // The id is fixed in the expected text, so a refusal that blamed the ancestor or the use
        // that sets the size would fail here as well.
        EXPECT_EQ(tree.error(), fmt::format("Element 't' has text too large to lay out (font size {})", c.size)) << c.way;
    }
}

// Text that may come out larger on the device than the raster module lets
// it, at the largest scale it draws (the drawing's smaller side on 32,767
// pixels), through every way a drawing stretches it.
TEST(TextTooLarge, IsFoundAtTheLargestScaleWhicheverWayItIsStretched) {
    // Without a viewBox the user units are pixels of the 900 by 900 drawing, so the largest scale
    // is 32767 / 900 = 36.4078. Text of the default size 12 then measures 436.893 pixels before
    // any further stretching.
    constexpr const char* SQUARE = R"~(width="900" height="900" xmlns:xlink="http://www.w3.org/1999/xlink")~";
    // None of the texts sets a font size, so all the growth comes from the stretching. A factor of
    // 1e5 gives 436.893 * 1e5 = 4.36893e+07, and a viewBox of 0.009 on 900 units is that same
    // factor. The skew gives tan(89.999 degrees) = 57295.8, hence 2.50321e+07, and the rotation
    // around it adds nothing. Where the factor depends on the box of another element, or a
    // viewport is wider than 100 %, the expected size is the words "without bound".
    const struct {
        const char* way;
        const char* size_attributes;
        const char* body;
        const char* pixels;
    } cases[] = {
        {"transform", SQUARE, R"~(<g transform="scale(1e5)"><text id="t">M</text></g>)~", "4.36893e+07"},
        {"skew", SQUARE, R"~(<g transform="rotate(30) skewX(89.999)"><text id="t">M</text></g>)~", "2.50321e+07"},
        {"matrix", SQUARE, R"~(<text id="t" transform="matrix(0 1e5 -1 0 0 0)">M</text>)~", "4.36893e+07"},
        {"CSS transform of a sheet", SQUARE,
         R"~(<style>.big{transform:scale(1e5)}</style><g class="big"><text id="t">M</text></g>)~", "4.36893e+07"},
        {"root viewBox", R"~(width="900" height="900" viewBox="0 0 0.009 0.009")~", R"~(<text id="t">M</text>)~",
         "4.36893e+07"},
        {"nested svg", SQUARE, R"~(<svg width="900" height="900" viewBox="0 0 0.009 0.009"><text id="t">M</text></svg>)~",
         "4.36893e+07"},
        {"symbol drawn by use", SQUARE,
         R"~(<symbol id="s" viewBox="0 0 0.009 0.009"><text id="t">M</text></symbol><use xlink:href="#s" width="900" height="900"/>)~",
         "4.36893e+07"},
        {"marker in stroke widths", SQUARE,
         R"~(<marker id="m"><text id="t">M</text></marker><path d="M0 0L9 9" style="stroke-width:1e5" marker-end="url(#m)"/>)~",
         "4.36893e+07"},
        {"pattern drawn in a stretched user space", SQUARE,
         R"~(<pattern id="p" width="9" height="9" patternUnits="userSpaceOnUse"><text id="t">M</text></pattern>
            <g transform="scale(1e5)"><rect width="9" height="9" fill="url(#p)"/></g>)~",
         "4.36893e+07"},
        {"pattern content in the box of what it fills", SQUARE,
         R"~(<pattern id="p" patternContentUnits="objectBoundingBox"><text id="t">M</text></pattern><rect width="9" height="9" fill="url(#p)"/>)~",
         "without bound"},
        {"clip path in the box of what it clips", SQUARE,
         R"~(<clipPath id="c" clipPathUnits="objectBoundingBox"><text id="t">M</text></clipPath><rect width="9" height="9" clip-path="url(#c)"/>)~",
         "without bound"},
        {"viewport above 100 %", SQUARE,
         R"~(<svg width="1000%" height="100" viewBox="0 0 9 9"><text id="t">M</text></svg>)~", "without bound"},
    };
    for (const auto& c : cases) {
        // The root's attributes vary here, unlike in the tests above, because the root's viewBox
        // is one of the ways to stretch the text.
        const auto tree = raster::parse_svg_tree(svg(c.size_attributes, c.body));
        ASSERT_FALSE(tree) << c.way;
        // This message ends in "pixels at the largest scale", which tells it from the one for a
        // size in user units. The words "without bound" go into the same slot as a number.
        EXPECT_EQ(tree.error(),
                  fmt::format("Element 't' has text too large to lay out (font size {} pixels at the largest scale)",
                              c.pixels))
            << c.way;
    }
}

// Text that drawings use, up to the limit and with the relative sizes they
// use, is drawn; so is text that only the face's metadata holds. (The
// drawing is large enough for text of 50,000 user units to stay within what
// the device takes at any scale.)
TEST(TextTooLarge, TextOfTheSizesDrawingsUseIsDrawn) {
    // Several cases hold a huge number that must not count: a rule whose selector .title does not
    // match the class "titles", a line height of 2e7 after the slash, and a text element inside
    // the metadata. In the relative case the class rule wins over the attribute "larger", so the
    // text is 1.5 * 5000 = 7500 and the tspan 80 % of that, 6000. The uses give 2em of 5000 =
    // 10000 and 2em of the default 12 = 24.
    const struct {
        const char* what;
        const char* body;
    } cases[] = {
        {"ten thousand user units", R"~(<text y="8000" font-size="10000">M</text>)~"},
        {"at the limit", R"~(<text y="8000" font-size="50000">M</text>)~"},
        {"relative sizes", R"~(<style>.sub{font-size:80%}.big{font-size:1.5em}</style>
            <g font-size="5000"><text y="8000" class="big" font-size="larger">M<tspan class="sub">m</tspan></text></g>)~"},
        {"sheet rules for other elements",
         R"~(<style>.title{font-size:2e6px} #other{font:2e6px serif} rect{font-size:50em}</style>
            <rect width="1" height="1"/><text y="8000" font-size="10000" class="titles">M</text>)~"},
        {"text drawn by uses", R"~(<defs><text id="s" font-size="2em">M</text></defs>
            <use xlink:href="#s" font-size="5000" y="8000"/><use xlink:href="#s"/>)~"},
        {"huge text only in the face's metadata",
         R"~(<metadata><horavelle><text id="t" value="1" font-size="2e7"/></horavelle></metadata>
            <text y="8000" font-size="10000">M</text>)~"},
        {"line height and weight of the shorthand", R"~(<text y="8000" style="font:900 10000px/2e7 serif">M</text>)~"},
        {"rotated and scaled", R"~(<g transform="rotate(30) scale(2 3)"><text y="300" font-size="200">M</text></g>)~"},
        {"a clip path, a mask and a marker of text", R"~(<clipPath id="c"><text y="8000" font-size="800">M</text></clipPath>
            <mask id="k"><text y="8000" font-size="800" fill="white">M</text></mask>
            <marker id="m" markerWidth="30" markerHeight="30"><text y="20" font-size="20">M</text></marker>
            <rect width="1e4" height="1e4" clip-path="url(#c)"/><rect width="1e4" height="1e4" mask="url(#k)"/>
            <path d="M10 10L90 90" stroke="black" stroke-width="3" marker-end="url(#m)"/>)~"},
    };
    // The case at the limit uses exactly 50000, which passes, while 50001 is refused in the test
    // of the ways to give a size. Together they pin the limit to the unit, as an inclusive one.
    for (const auto& c : cases) {
        // With sides of 1e4 the largest scale is 32767 / 10000 = 3.2767, so text of 50000 comes to
        // 163835 pixels. On the 900 square of the other tests it would be about 1.8 million.
        const auto tree = raster::parse_svg_tree(svg(R"~(width="1e4" height="1e4" xmlns:xlink="http://www.w3.org/1999/xlink")~", c.body));
        // This has to be an ASSERT because the tree is dereferenced right below, and that needs a
        // parse that succeeded.
        ASSERT_TRUE(tree) << c.what << ": " << tree.error();
        (void)raster::render_tree_to_fit(*tree, 90, 90);
        // The render above only takes the text through librsvg and its result is dropped, so this
        // is the check that counts after the parse.
        EXPECT_TRUE(raster::drawing_bounds(*tree)) << c.what;  // the text is laid out
    }
}

// Faces drawn in units of their own size, and small ones with text up to 8
// times their size, are drawn too.
TEST(TextTooLarge, SmallDrawingsWithTheirTextAreDrawn) {
    // In the first drawing one user unit spans the whole side, so the text is 0.1 * 32767 = 3276.7
    // pixels at the largest scale. In the second the smaller side is 100, so the scale is 327.67
    // and the text of 800 comes to 262136 pixels, which must still be accepted.
    const struct {
        const char* size_attributes;
        const char* body;
    } cases[] = {
        {R"~(width="400" height="400" viewBox="0 0 1 1")~", R"~(<text y="0.5" font-size="0.1">12</text>)~"},
        {R"~(width="100" height="200")~", R"~(<text x="-300" y="300" font-size="800">M</text>)~"},
    };
    for (const auto& c : cases) {
        const auto tree = raster::parse_svg_tree(svg(c.size_attributes, c.body));
        ASSERT_TRUE(tree) << c.size_attributes << ": " << tree.error();
        // Bounds exist only if something was laid out, so this would catch text that passes the
        // parse but is then left out of the drawing.
        EXPECT_TRUE(raster::drawing_bounds(*tree)) << c.size_attributes;
    }
}

// A use that draws a group around itself is a loop that librsvg does not
// follow; the size it would pass on is bounded only where it does not grow.
TEST(TextTooLarge, AUseInsideWhatItDrawsLeavesTheSizeWithoutBoundOnlyWhereItGrows) {
    // The use stands inside the group it draws and inherits the group's size, so each turn of the
    // loop doubles it: 24, then 48, then 96. No finite size can be named, and the text must be
    // refused.
    const auto growing = raster::parse_svg_tree(
        svg(XLINK, R"~(<g id="a" font-size="2em"><text id="t">M</text><use xlink:href="#a"/></g>)~"));
    ASSERT_FALSE(growing);
    EXPECT_EQ(growing.error(), "Element 't' has text too large to lay out (font size without bound)");
    // The same loop with an absolute size sets 1000 afresh on each turn, whatever the use passes
    // on. The size stays bounded and the drawing must parse.
    const auto steady = raster::parse_svg_tree(
        svg(XLINK, R"~(<g id="a" font-size="1000"><text id="t">M</text><use xlink:href="#a"/></g>)~"));
    EXPECT_TRUE(steady) << steady.error();
}

// A document drawn inside another is screened on its own: what its root
// inherits is what the element that draws it may have.
TEST(TextTooLarge, NestedDocumentsAreScreenedWithWhatTheyInherit) {
    // The text has no id and stands on the second line after two spaces, which fixes the position
    // that the error below has to name.
    const std::string nested = "<svg xmlns=\"http://www.w3.org/2000/svg\">\n  <text font-size=\"20em\">M</text></svg>";
    const auto document = xml::parse(nested);
    ASSERT_TRUE(document);
    namespace detail = raster::detail;
    // With no third argument the root inherits the default size, and 240 is far below the limit of
    // 50000.
    EXPECT_TRUE(detail::screen_document_text(*document, nested));  // 240 of the default 12
    // The very same document now inherits 1e4, so 20em is 200000 and past the limit. The size
    // passed in has to reach the relative size of the text for this to fail.
    const auto inside = detail::screen_document_text(*document, nested, {.inherited = 1e4, .cuts = {}, .any_element_inherits = true});
    ASSERT_FALSE(inside);
    // An element without an id is named by its tag and its position instead, with both line and
    // column counted from 1.
    EXPECT_EQ(inside.error(), "Element <text> at line 2, column 3 has text too large to lay out (font size 200000)");
}

// librsvg lays out the text of the documents nested in a drawing too: an SVG
// image is a drawing of its own, and a document that `use` draws from
// inherits the size of the `use` element.
TEST(TextTooLarge, IsRefusedInTheDocumentsADrawingBringsIn) {
    // The inner document declares the xlink prefix for itself, because a document in a data URL is
    // parsed on its own and does not see the prefixes of the drawing around it. The image inside
    // an image relies on this.
    const auto url = [](std::string_view inner) {
        return raster::detail::write_data_url("image/svg+xml",
                                      std::string(R"~(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="9" height="9">)~") +
                                          std::string(inner) + "</svg>");
    };
    const std::string big_image = url(R"~(<text id="t" font-size="2e7">M</text>)~");
    // The size is relative so that the outcome hangs on the use that draws the group: a use of 2e6
    // gives 4e+06 and is refused, a use of 20 gives 40 and is drawn.
    const std::string relative = url(R"~(<g id="g"><text id="t" font-size="2em">M</text></g>)~");
    const struct {
        const char* way;
        std::string body;
        // The message starts with the element of the outer drawing and ends with the text that is
        // too large. For an image in an image the levels between are not named, so both image
        // cases expect the same error.
        std::string error;  // empty: drawn
    } cases[] = {
        {"SVG image", R"~(<image id="i" width="9" height="9" xlink:href=")~" + big_image + R"~("/>)~",
         "Element 'i' brings in a document: " + REFUSED},
        {"SVG image in an SVG image",
         R"~(<image id="i" width="9" height="9" xlink:href=")~" +
             url(R"~(<image width="9" height="9" xlink:href=")~" + big_image + R"~("/>)~") + R"~("/>)~",
         "Element 'i' brings in a document: " + REFUSED},
        {"use of a large size", R"~(<use id="u" font-size="2e6" xlink:href=")~" + relative + R"~(#g"/>)~",
         "Element 'u' brings in a document: Element 't' has text too large to lay out (font size 4e+06)"},
        {"use of a small size", R"~(<use id="u" font-size="20" xlink:href=")~" + relative + R"~(#g"/>)~", ""},
    };
    // The uses append "#g" to the data URL, which picks the group inside the nested document,
    // while the images take the URL as it is.
    for (const auto& c : cases) {
        const auto tree = raster::parse_svg_tree(svg(XLINK, c.body));
        // EXPECT is enough in this branch since nothing is read from the tree afterwards. The
        // other branch needs ASSERT, as it goes on to read error().
        if (c.error.empty()) {
            EXPECT_TRUE(tree) << c.way << ": " << tree.error();
        } else {
            ASSERT_FALSE(tree) << c.way;
            EXPECT_EQ(tree.error(), c.error) << c.way;
        }
    }
}
