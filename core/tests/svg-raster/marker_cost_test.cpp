// A marker is measured without drawing what makes drawing costly: whatever
// filter, mask, pattern, marker or intermediate surface its drawing would
// take, and however the drawing gives it to the marker, only the box of its
// geometry is measured, and it is the box the marker has without any of it.
//
// Each costly thing here either takes many minutes (a filter of forty million
// octaves, thousands of blurs of the whole canvas, hundreds of surfaces as
// large as the canvas drawn onto one another) or ends in an error of
// librsvg's (content that asks it for more than its 500,000 references to
// elements): drawn, it runs until the guard ends the test, or it leaves the
// marker without a point.

#include "raster_support.hpp"

#include "horavelle_platform/xml.hpp"
#include "support/hang_guard.hpp"
#include "svg/raster/data_url.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <memory>

namespace raster = horavelle_core::svg::raster;
namespace detail = horavelle_core::svg::raster::detail;
using namespace raster_test;

namespace {

// Far above what measuring any of these markers takes, on any machine.
constexpr unsigned GUARD_SECONDS = 60;

// A filter that would run for hours over the canvas.
constexpr std::string_view ENDLESS_FILTER =
    R"~(<filter id="f" filterUnits="userSpaceOnUse" x="0" y="0" width="400" height="300">)~"
    R"~(<feTurbulence baseFrequency="0.02" numOctaves="40000000"/></filter>)~";

// `#z`: 2^20 uses of a square, more references than librsvg follows in one
// drawing; drawing it fails.
std::string beyond_reference_limit() {
    std::string chain = R"~(<defs><g id="z0"><rect width="1" height="1"/></g>)~";
    for (int level = 1; level <= 20; ++level) {
        chain += fmt::format(R"~(<g id="z{}"><use href="#z{}"/><use href="#z{}" x="1"/></g>)~", level, level - 1,
                             level - 1);
    }
    return chain + R"~(<g id="z"><use href="#z20"/></g></defs>)~";
}

std::string base64(std::string_view bytes) {
    std::unique_ptr<gchar, decltype(&g_free)> encoded(
        g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()), &g_free);
    return encoded.get();
}

// A document of its own holding the circle "c" at (30, 40), drawn with the mask "k" of the drawing it is
// used from, important in its style attribute.
std::string masked_circle_document() {
    return R"~(<svg xmlns="http://www.w3.org/2000/svg"><circle id="c" cx="30" cy="40" r="2" )~"
           R"~(style="mask:url(#k)!important"/></svg>)~";
}

// A 4096 x 4096 canvas with the marker "m", a group of 500 copies of a picture of 4 x 4 at (28, 38)
// inside two groups that each open `start_tag`: librsvg would draw each of those groups on a surface
// of the canvas's size, and the inner one onto the outer one, a fraction of a second each at best. A
// picture, as pictures are drawn whatever the fill: a surface with nothing drawn on it is drawn onto
// another at no cost.
std::string surfaces(std::string_view before, std::string_view start_tag) {
    std::string body = fmt::format(R"~({}<g id="m">)~", before);
    for (int i = 0; i < 500; ++i) {
        body += fmt::format(R"~({0}{0}<image x="28" y="38" width="4" height="4" href="{1}"/></g></g>)~", start_tag, PNG);
    }
    return svg(R"~(width="4096" height="4096")~", body + "</g>");
}

struct CostlyCase {
    const char* name;
    std::string text;  // the marker is "m" and lies at (30, 40)
};

std::vector<CostlyCase> costly_cases() {
    const auto dot = [](std::string_view attributes) {
        return fmt::format(R"~(<circle id="m" cx="30" cy="40" r="2" {}/>)~", attributes);
    };
    const std::string limit = beyond_reference_limit();
    const std::string chain_mask = R"~(<mask id="k"><use href="#z"/></mask>)~" + limit;
    const std::string chain_pattern =
        R"~(<pattern id="p" patternUnits="userSpaceOnUse" width="50" height="50"><use href="#z"/></pattern>)~" + limit;
    const std::string chain_marker =
        R"~(<marker id="k" markerWidth="5" markerHeight="5"><use href="#z"/></marker>)~" + limit;
    const std::string drawing_size = R"~(width="400" height="300")~";
    const auto in_drawing = [&](std::string_view body) { return svg(drawing_size, body); };
    const std::string document = base64(masked_circle_document());

    return {
        // Filters, however they reach the marker.
        {"a filter attribute", in_drawing(std::string(ENDLESS_FILTER) + dot(R"~(filter="url(#f)")~"))},
        {"a filter in the style attribute, after a comment left open",
         in_drawing(std::string(ENDLESS_FILTER) + dot(R"~(style="filter:url(#f) /* fill:red")~"))},
        {"a filter from a style sheet rule",
         in_drawing(std::string(ENDLESS_FILTER) + "<style>#m { filter: url(#f) }</style>" + dot(""))},
        {"a filter on a group around the marker",
         in_drawing(std::string(ENDLESS_FILTER) + R"~(<g filter="url(#f)">)~" + dot("") + "</g>")},
        {"a filter on what a use of the marker draws",
         in_drawing(std::string(ENDLESS_FILTER) +
                    R"~(<defs><circle id="d" cx="30" cy="40" r="2" filter="url(#f)"/></defs><use id="m" href="#d"/>)~")},
        {"CSS filter functions",
         svg(R"~(width="4000" height="4000")~",
             dot(fmt::format(R"~(style="filter:{}")~", [] {
                             std::string blurs;
                             for (int i = 0; i < 5000; ++i) blurs += "blur(1px) ";
                             return blurs;
                         }())))},
        // Masks: the mask's content asks for too many references.
        {"a mask attribute", in_drawing(chain_mask + dot(R"~(mask="url(#k)")~"))},
        {"a mask important in the style attribute over an important none of a style sheet",
         in_drawing("<style>circle { mask: none !important }</style>" + chain_mask +
                    dot(R"~(style="mask:url(#k) !important")~"))},
        {"a mask from an important style sheet rule",
         in_drawing("<style>#m { mask: url(#k) !important }</style>" + chain_mask + dot(""))},
        // Paint and markers: their content asks for too many references.
        {"a fill pattern", in_drawing(chain_pattern + dot(R"~(fill="url(#p)")~"))},
        {"a stroke pattern", in_drawing(chain_pattern + dot(R"~(stroke="url(#p)")~"))},
        {"markers on a path",
         in_drawing(chain_marker + R"~(<path id="m" d="M28 38 H32 V42 H28 Z" marker-mid="url(#k)"/>)~")},
        {"markers from an important style sheet rule",
         in_drawing("<style>path { marker-mid: url(#k) !important }</style>" + chain_marker +
                    R"~(<path id="m" d="M28 38 H32 V42 H28 Z"/>)~")},
        // Elements of other documents, styled there.
        {"a use of an element of a data URL document",
         in_drawing(chain_mask + fmt::format(R"~(<g id="m"><use href="data:image/svg+xml;base64,{}#c"/></g>)~",
                                             document))},
        {"a use whose data URL a document type declaration gives",
         R"~(<!DOCTYPE svg [<!ATTLIST use href CDATA "data:image/svg+xml;base64,)~" + document + R"~(#c">]>)~" +
             in_drawing(chain_mask + R"~(<g id="m"><use/></g>)~")},
        {"an XInclude of a data URL document",
         svg(drawing_size + R"~( xmlns:xi="http://www.w3.org/2001/XInclude")~",
             chain_mask + fmt::format(R"~(<g id="m"><xi:include href="data:text/xml;base64,{}"/></g>)~", document))},
        // Intermediate surfaces as large as the canvas, one drawn onto another.
        {"opacity", surfaces("", R"~(<g opacity="0.5">)~")},
        {"opacity from an important style sheet rule", surfaces("<style>g g { opacity: 0.5 !important }</style>", "<g>")},
        {"a blend mode", surfaces("", R"~(<g style="mix-blend-mode:multiply">)~")},
    };
}

}  // namespace

TEST(MarkerCost, AFilterThatWouldTakeHoursIsNeverRun) {
    const horavelle_test::HangGuard guard(GUARD_SECONDS);
    const auto marker = [](std::string_view attributes) {
        return fmt::format(R"~(<circle id="axle" cx="300" cy="300" r="6" {}/>)~", attributes);
    };
    const std::string size = R"~(width="600" height="600")~";
    auto plain = raster::parse_svg_tree(svg(size, marker("")));
    auto filtered = raster::parse_svg_tree(svg(size, std::string(ENDLESS_FILTER) + marker(R"~(filter="url(#f)")~")));
    ASSERT_TRUE(plain) << plain.error();
    ASSERT_TRUE(filtered) << filtered.error();
    const auto expected = raster::marker_point(*plain, "axle");
    const auto point = raster::marker_point(*filtered, "axle");
    ASSERT_TRUE(expected);
    ASSERT_TRUE(point);
    EXPECT_EQ(point->x, expected->x);
    EXPECT_EQ(point->y, expected->y);
    EXPECT_EQ(point->x, 300.0f);
}

TEST(MarkerCost, NothingCostlyRunsWhateverBringsItToTheMarker) {
    for (const CostlyCase& c : costly_cases()) {
        SCOPED_TRACE(c.name);
        const horavelle_test::HangGuard guard(GUARD_SECONDS);
        auto tree = raster::parse_svg_tree(c.text);
        ASSERT_TRUE(tree) << tree.error();
        const auto point = raster::marker_point(*tree, "m");
        ASSERT_TRUE(point);
        EXPECT_EQ(point->x, 30.0f);
        EXPECT_EQ(point->y, 40.0f);
    }
}

TEST(MarkerCost, DocumentsInDataUrlsAreWrittenAnewWithinABound) {
    // One default of the document type declaration gives every use an element of a document that
    // the copy writes anew, its 2,000 groups each with their declarations: 200 times that would be
    // a copy of some 150 MB. Past four times the drawing's text and 1 MiB, the document is not
    // loaded; the first use, outside the marker, still draws its circle at (130, 40).
    std::string nested = R"~(<svg xmlns="http://www.w3.org/2000/svg"><circle id="c" cx="130" cy="40" r="2"/>)~";
    for (int i = 0; i < 2000; ++i) nested += "<g/>";
    nested += "</svg>";
    std::string uses;
    for (int i = 0; i < 199; ++i) uses += "<use/>";
    const std::string text =
        R"~(<!DOCTYPE svg [<!ATTLIST use href CDATA "data:image/svg+xml;base64,)~" + base64(nested) + R"~(#c">]>)~" +
        svg(R"~(width="400" height="300")~",
            R"~(<g id="first"><use/></g><g id="m"><circle cx="30" cy="40" r="2"/>)~" + uses + "</g>");
    auto tree = raster::parse_svg_tree(text);
    ASSERT_TRUE(tree) << tree.error();
    const auto first = raster::marker_point(*tree, "first");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->x, 130.0f);
    const auto point = raster::marker_point(*tree, "m");
    ASSERT_TRUE(point);
    EXPECT_EQ(point->x, 30.0f);
    EXPECT_EQ(point->y, 40.0f);
}
