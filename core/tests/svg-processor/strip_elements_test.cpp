/*
 * Checks finding and removing elements of an SVG by id, working on source text rather than on a
 * rewritten tree. The XML parser gives each element a range in the text; nodes_with_ids collects
 * the ranges of listed ids, and strip_elements_by_id returns the text without such elements,
 * leaving all other bytes as they were. Both look inside the metadata, whereas
 * drawing_element_by_id passes over it, so one id can mean different elements to them.
 */
#include "horavelle_core/svg/processor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace horavelle_core::svg::processor;
namespace xml = horavelle_platform::xml;

// Built for clashes: twin names a circle and a metadata block, group names a drawn group and the
// rotate inside that block. The blanks and line breaks matter, as the results are compared byte
// for byte.
constexpr std::string_view svg =
    "<svg xmlns='http://www.w3.org/2000/svg'>\n"
    "  <g id='group'>\n    <rect id='child'/>\n  </g>\n"
    "  <circle id='twin' r='1'/>\n"
    "  <metadata><x:horavelle xmlns:x='urn:x' id='twin'><rotate id='group'/></x:horavelle></metadata>\n"
    "  <path id='keep' d='M0 0'/>\n"
    "</svg>";

// An element goes from its start tag to its end, but the white space around it stays, which is why
// blank lines remain in the expected texts. Ranges that lie inside another removed range must not
// be cut a second time, or text after the outer element would be lost.
TEST(StripElementsById, RemovesEveryListedElementAndKeepsTheRest) {
    struct Case {
        std::vector<std::string> ids;
        std::string expected;
    };
    const Case cases[] = {
        {{}, std::string(svg)},
        {{"nothing"}, std::string(svg)},
        {{"child"}, "<svg xmlns='http://www.w3.org/2000/svg'>\n  <g id='group'>\n    \n  </g>\n"
                    "  <circle id='twin' r='1'/>\n"
                    "  <metadata><x:horavelle xmlns:x='urn:x' id='twin'><rotate id='group'/></x:horavelle></metadata>\n"
                    "  <path id='keep' d='M0 0'/>\n</svg>"},
        // A group and its child: the group goes once. The rotate's id is "group" too and goes as well.
        {{"child", "group"}, "<svg xmlns='http://www.w3.org/2000/svg'>\n  \n"
                             "  <circle id='twin' r='1'/>\n"
                             "  <metadata><x:horavelle xmlns:x='urn:x' id='twin'></x:horavelle></metadata>\n"
                             "  <path id='keep' d='M0 0'/>\n</svg>"},
        // Two elements share an id; the second holds another listed element.
        {{"twin", "group"}, "<svg xmlns='http://www.w3.org/2000/svg'>\n  \n  \n  <metadata></metadata>\n"
                            "  <path id='keep' d='M0 0'/>\n</svg>"},
    };
    for (const auto& c : cases) {
        const auto out = strip_elements_by_id(svg, c.ids);
        ASSERT_TRUE(out.has_value()) << out.error();
        EXPECT_EQ(*out, c.expected);
    }
}

// The list of ids is empty, yet the call fails: the text is parsed even when there is nothing to
// remove. An id that is not found is no error, as the cases above show.
TEST(StripElementsById, FailsOnlyWhenTheTextDoesNotParse) {
    const auto out = strip_elements_by_id("<svg><g id='a'></svg>", std::vector<std::string>{});
    ASSERT_FALSE(out.has_value());
    EXPECT_TRUE(out.error().starts_with("Failed to parse SVG: mismatched tag at line 1")) << out.error();
}

// Whatever lies inside a metadata or horavelle element is skipped, at any depth. For c that means
// two misses, one in the nested horavelle and one in the metadata of the drawn b, before the drawn
// c is found. The metadata element m is itself skipped.
TEST(DrawingElementById, PassesOverTheMetadata) {
    const std::string_view text =
        "<svg id='root'><metadata id='m'><g id='a'/><horavelle><g id='b'/></horavelle></metadata>"
        "<horavelle><text id='a'/><horavelle><g id='c'/></horavelle></horavelle>"
        "<g id='a' class='drawn'/><g id='b' class='drawn'><metadata><g id='c'/></metadata></g>"
        "<g id='c' class='drawn'/></svg>";
    // Ranges are positions in this very text, so it has to be the one they are applied to below.
    const auto doc = xml::parse(text).value();
    struct Case {
        const char* id;
        const char* found;  // the element's source text, null for none
    };
    const Case cases[] = {
        {"a", "<g id='a' class='drawn'/>"},
        {"b", "<g id='b' class='drawn'><metadata><g id='c'/></metadata></g>"},
        {"c", "<g id='c' class='drawn'/>"},
        {"root", "<svg id='root'>"},  // the root is never passed over
        {"m", nullptr},
        {"nowhere", nullptr},
    };
    for (const auto& c : cases) {
        const auto found = drawing_element_by_id(doc, c.id);
        if (c.found == nullptr) {
            EXPECT_EQ(found, xml::no_node) << c.id;
        } else {
            ASSERT_NE(found, xml::no_node) << c.id;
            // Only the start is compared, because the range spans the whole element and the root's
            // would be the entire document.
            EXPECT_TRUE(doc.node(found).range.in(text).starts_with(c.found)) << c.id;
        }
    }
}

// The order follows the document, not the list: keep is asked for first but comes last. Both
// elements named twin are returned, the one in the metadata included, each with its content.
TEST(NodesWithIds, GivesSourceRangesInDocumentOrder) {
    const auto doc = xml::parse(svg).value();
    const std::vector<std::string> ids = {"keep", "twin"};
    std::vector<std::string_view> found;
    for (const auto range : nodes_with_ids(doc, ids)) found.push_back(range.in(svg));
    EXPECT_EQ(found, (std::vector<std::string_view>{
                         "<circle id='twin' r='1'/>",
                         "<x:horavelle xmlns:x='urn:x' id='twin'><rotate id='group'/></x:horavelle>",
                         "<path id='keep' d='M0 0'/>",
                     }));
    EXPECT_TRUE(nodes_with_ids(doc, std::vector<std::string>{}).empty());
}

}  // namespace
