/*
 * Checks the XML parser against short literal texts and a few generated long ones: node order,
 * source ranges, expanded values, namespaces, entities, limits and error messages. Tests of
 * accepted input go through parse_ok, then slice the source with a node's or attribute's range, so
 * a range is judged by the bytes it selects. Elements and text nodes draw ids from one sequence in
 * document order, so editing a text shifts the literal ids its test uses. Refused input is parsed
 * directly and judged by its message, for the larger part through the XmlRefused table.
 */
#include "horavelle_platform/xml.hpp"

#include "support/guarded_text.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace xml = horavelle_platform::xml;

namespace {

// Records a failure with the parser's message if the text is refused. The streamed error() is
// evaluated only when the expectation fails, so it is not called on a successful result.
xml::Document parse_ok(std::string_view text) {
    auto doc = xml::parse(text);
    EXPECT_TRUE(doc.has_value()) << doc.error();
    // A Document must be returned even after a failure, so the caller gets a lone root element and
    // its own checks go on to fail, instead of an empty result being dereferenced below.
    if (!doc) return xml::parse("<failed/>").value();
    return std::move(*doc);
}

// Several tests rely on details here: spaces around '=' and single quotes, a '>' inside a quoted
// value, a CDATA section directly after text, and an id on the elements that are looked up by
// name.
constexpr std::string_view drawing =
    "<?xml version=\"1.0\"?>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:x=\"http://www.w3.org/1999/xlink\" width = '10'>\n"
    "  <!-- a comment -->\n"
    "  <g id=\"a\" fill=\"#F80\" data-note=\"a > b\"><rect x:href=\"#r\" id='r'/></g>\n"
    "  <text id=\"t\">1 &amp; 2<![CDATA[<3>]]><tspan>x</tspan>tail</text>\n"
    "</svg>";

TEST(XmlDocument, ElementsComeInDocumentOrderWithTheirSourceRanges) {
    const auto doc = parse_ok(drawing);
    struct Expected {
        std::string_view local_name;
        std::string_view source;  // the element's byte range as written
        // An index into the expected list, not a node id; -1 marks the root. Text nodes take ids
        // too, so the two numberings can differ.
        int parent;
    };
    const std::vector<Expected> expected = {
        {"svg", drawing.substr(drawing.find("<svg")), -1},
        {"g", "<g id=\"a\" fill=\"#F80\" data-note=\"a > b\"><rect x:href=\"#r\" id='r'/></g>", 0},
        {"rect", "<rect x:href=\"#r\" id='r'/>", 1},
        {"text", "<text id=\"t\">1 &amp; 2<![CDATA[<3>]]><tspan>x</tspan>tail</text>", 0},
        {"tspan", "<tspan>x</tspan>", 3},
    };
    std::vector<xml::NodeId> elements;
    for (xml::NodeId id = 0; id < doc.size(); ++id) {
        if (doc.node(id).is_element()) elements.push_back(id);
    }
    // Must be fatal, because the loop uses the same index for both lists.
    ASSERT_EQ(elements.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& node = doc.node(elements[i]);
        SCOPED_TRACE(expected[i].local_name);
        EXPECT_EQ(node.local_name, expected[i].local_name);
        // Only the root declares the default namespace, so this also checks that descendants
        // inherit it.
        EXPECT_EQ(node.namespace_uri, xml::svg_namespace);
        EXPECT_EQ(node.range.in(drawing), expected[i].source);
        EXPECT_EQ(node.parent, expected[i].parent < 0 ? xml::no_node : elements[expected[i].parent]);
        // The subtree is the contiguous run of ids that ends where the element's range ends.
        for (xml::NodeId d = elements[i] + 1; d < node.subtree_end; ++d) {
            EXPECT_GE(doc.node(d).range.start, node.range.start);
            EXPECT_LE(doc.node(d).range.end, node.range.end);
        }
    }
    // In a self-closing element the start tag is the whole element, so this equals its full range.
    EXPECT_EQ(doc.node(elements[2]).start_tag.in(drawing), "<rect x:href=\"#r\" id='r'/>");
    // Ancestors run from the nearest outwards and leave out the node itself: g, then svg.
    EXPECT_EQ(doc.ancestors(elements[2]), (std::vector<xml::NodeId>{elements[1], elements[0]}));
    // The root has depth 0, so tspan inside text inside svg has depth 2.
    EXPECT_EQ(doc.node(elements[4]).depth, 2u);
}

TEST(XmlDocument, TextNodesKeepTheirRawRangeAndExpandedText) {
    const auto doc = parse_ok(drawing);
    const xml::NodeId text = doc.find_by_id("t");
    ASSERT_NE(text, xml::no_node);
    const auto& children = doc.node(text).children;
    ASSERT_EQ(children.size(), 3u);  // text + CDATA, tspan, tail
    const auto& first = doc.node(children[0]);
    ASSERT_TRUE(first.is_text());
    // Text and the CDATA section next to it form one node. The range keeps the markup as written,
    // while the text has &amp; turned into & and the CDATA wrapper removed, giving "1 & 2"
    // followed by "<3>".
    EXPECT_EQ(first.range.in(drawing), "1 &amp; 2<![CDATA[<3>]]>");
    EXPECT_EQ(first.text, "1 & 2<3>");
    EXPECT_EQ(doc.node(children[2]).range.in(drawing), "tail");
    EXPECT_EQ(doc.first_text_child(text), children[0]);
    // The rect has no children, which is answered with no_node.
    EXPECT_EQ(doc.first_text_child(doc.find_by_id("r")), xml::no_node);
}

TEST(XmlDocument, AttributesKeepSourceOrderAndRawValueRanges) {
    const auto doc = parse_ok(drawing);
    const auto& svg = doc.root();
    ASSERT_EQ(svg.attributes.size(), 1u);  // the xmlns declarations are not attributes
    EXPECT_EQ(svg.attributes[0].local_name, "width");
    // The attribute's range runs from its name through the closing quote, including the spaces
    // around '='; the value range leaves the quotes out.
    EXPECT_EQ(svg.attributes[0].range.in(drawing), "width = '10'");
    EXPECT_EQ(svg.attributes[0].value_range.in(drawing), "10");

    const auto& g = doc.node(doc.find_by_id("a"));
    ASSERT_EQ(g.attributes.size(), 3u);
    EXPECT_EQ(g.attributes[1].local_name, "fill");
    EXPECT_EQ(g.attributes[1].value_range.in(drawing), "#F80");
    EXPECT_EQ(g.attributes[2].value_range.in(drawing), "a > b");
    EXPECT_EQ(*g.attribute_value("data-note"), "a > b");
    EXPECT_FALSE(g.attribute_value("missing").has_value());
}

TEST(XmlDocument, NamespacedAttributesAreFoundOnlyByTheirNamespace) {
    const auto doc = parse_ok(drawing);
    const auto& rect = doc.node(doc.find_by_id("r"));
    // A lookup by bare name matches only attributes without a namespace, so x:href is not found
    // this way, although its local name is href.
    EXPECT_EQ(rect.attribute("href"), nullptr);
    const auto* href = rect.href();
    ASSERT_NE(href, nullptr);
    EXPECT_EQ(href->prefix, "x");
    EXPECT_EQ(href->namespace_uri, xml::xlink_namespace);
    EXPECT_EQ(href->value_range.in(drawing), "#r");
    // Compares pointers: both lookups must lead to the same stored attribute, not to an equal one.
    EXPECT_EQ(rect.attribute_ns(xml::xlink_namespace, "href"), href);
}

// In b the xlink attribute is written first and still loses, so source order does not decide. In c
// an empty href counts as present and gives "", whereas the root has neither form and gives a null
// pointer.
TEST(XmlDocument, PlainHrefWinsOverXlinkHref) {
    const std::string_view text =
        "<a xmlns:l='http://www.w3.org/1999/xlink'><b l:href='#x' href='#y'/><c href=''/></a>";
    const auto doc = parse_ok(text);
    EXPECT_EQ(doc.node(1).href()->value, "#y");
    EXPECT_EQ(doc.node(2).href()->value, "");
    EXPECT_EQ(doc.root().href(), nullptr);
}

// The ATTLIST supplies three defaults for b. The tag writes fill itself, so that default is
// dropped and two remain, in declaration order, with entities expanded and the prefix l resolved
// through the root's declaration. Neither attribute() nor href() looks at them.
TEST(XmlDocument, AttributesTheDoctypeGivesByDefaultAreKeptApart) {
    const std::string_view text =
        "<!DOCTYPE a [<!ATTLIST b href CDATA '#d' l:href CDATA 'x&amp;y' fill CDATA 'red'>]>"
        "<a xmlns:l='http://www.w3.org/1999/xlink'><b fill='blue'/></a>";
    const auto doc = parse_ok(text);
    const auto& b = doc.node(1);
    ASSERT_EQ(b.attributes.size(), 1u);  // only what the tag says
    EXPECT_EQ(b.attribute_value("fill"), "blue");
    EXPECT_EQ(b.attribute("href"), nullptr);
    EXPECT_EQ(b.href(), nullptr);
    ASSERT_EQ(b.defaulted.size(), 2u);  // a value written in the tag is not given by default
    EXPECT_EQ(b.defaulted[0].local_name, "href");
    EXPECT_EQ(b.defaulted[0].namespace_uri, "");
    EXPECT_EQ(b.defaulted[0].value, "#d");
    EXPECT_EQ(b.defaulted[1].local_name, "href");
    EXPECT_EQ(b.defaulted[1].prefix, "l");
    EXPECT_EQ(b.defaulted[1].namespace_uri, xml::xlink_namespace);
    EXPECT_EQ(b.defaulted[1].value, "x&y");
    EXPECT_TRUE(doc.root().defaulted.empty());
}

// Ids run a=0, b=1, c=2, d=3, e=4. The reference &#120; is the letter x, so b, c and d share an id
// and b wins. Matching is case-sensitive.
TEST(XmlDocument, FindByIdGivesTheFirstElementInDocumentOrder) {
    const std::string_view text = "<a><b id='x'><c id='x'/></b><d id='&#120;'/><e p:id='y' xmlns:p='urn:p'/></a>";
    const auto doc = parse_ok(text);
    EXPECT_EQ(doc.find_by_id("x"), 1u);
    EXPECT_EQ(doc.find_by_id("y"), xml::no_node);  // a prefixed id is not an id
    EXPECT_EQ(doc.find_by_id("X"), xml::no_node);
    EXPECT_EQ(doc.find_by_id(""), xml::no_node);
}

// An expanded value and its range may differ in length: "a&hi;b" is six bytes in the source and
// gives the seven-character value "ahellob". The namespace is also compared after expansion.
TEST(XmlDocument, InternalEntitiesExpandWhileRangesStayInTheSource) {
    const std::string_view text =
        "<!DOCTYPE svg [ <!ENTITY ns \"http://www.w3.org/2000/svg\"> <!ENTITY hi \"hello\"> ]>\n"
        "<svg xmlns=\"&ns;\"><text fill=\"a&hi;b\">&hi; world</text></svg>";
    const auto doc = parse_ok(text);
    EXPECT_EQ(doc.root().namespace_uri, xml::svg_namespace);
    const auto& t = doc.node(1);
    EXPECT_EQ(t.attributes[0].value, "ahellob");
    EXPECT_EQ(t.attributes[0].value_range.in(text), "a&hi;b");
    const auto& data = doc.node(t.children[0]);
    EXPECT_EQ(data.text, "hello world");
    EXPECT_EQ(data.range.in(text), "&hi; world");
}

// The XML declaration looks like an instruction but is not listed, so the stylesheet comes first.
// In the entity, &#60; becomes '<' when the declaration is read, so referencing &pi; yields a real
// instruction.
TEST(XmlDocument, ProcessingInstructionsAreKeptWithTargetDataAndPlace) {
    const std::string_view text =
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE svg [ <!ENTITY pi \"&#60;?late in-entity?>\"> ]>\n"
        "<?xml-stylesheet href=\"a.css\" type=\"text/css\"?>\n"
        "<svg><?inner  two  words ?><g/>&pi;</svg><?after?>";
    const auto doc = parse_ok(text);
    const auto instructions = doc.instructions();
    ASSERT_EQ(instructions.size(), 4u);
    EXPECT_EQ(instructions[0].target, "xml-stylesheet");
    EXPECT_EQ(instructions[0].data, "href=\"a.css\" type=\"text/css\"");
    EXPECT_EQ(instructions[0].range.in(text), "<?xml-stylesheet href=\"a.css\" type=\"text/css\"?>");
    EXPECT_EQ(instructions[1].target, "inner");
    // Only the space between target and data is dropped; the double space inside and the one
    // before "?>" stay.
    EXPECT_EQ(instructions[1].data, "two  words ");
    // One that an entity holds is found where the entity is referenced.
    EXPECT_EQ(instructions[2].target, "late");
    EXPECT_EQ(instructions[2].data, "in-entity");
    EXPECT_EQ(instructions[2].range.start, text.find("&pi;"));
    EXPECT_EQ(instructions[3].target, "after");
    // The instructions cut the text between them apart.
    const auto again = parse_ok("<a>x<?p?>y</a>");
    EXPECT_EQ(again.node(again.root().children[0]).text, "x");
    // Index 1 is the second text, so the instruction takes no place among the root's children.
    EXPECT_EQ(again.node(again.root().children[1]).text, "y");
}

// The bytes are read as UTF-8 although the declaration names ISO-8859-1, under which \xC3\xA9
// would be two characters. Slicing the whole string with the ranges gives the right bytes only if
// offsets also count the three-byte mark at its start.
TEST(XmlDocument, OffsetsAreBytesOfTheTextWhateverTheDeclaredEncoding) {
    const std::string text =
        "\xEF\xBB\xBF<?xml version='1.0' encoding='ISO-8859-1'?><a t='\xC3\xA9\xE2\x82\xAC'>\xC3\xA9<b/></a>";
    const auto doc = parse_ok(text);
    EXPECT_EQ(doc.root().attributes[0].value, "\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(doc.root().attributes[0].value_range.in(text), "\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(doc.node(1).range.in(text), "\xC3\xA9");
    EXPECT_EQ(doc.node(2).range.in(text), "<b/>");
}

// Builds the given number of nested g elements around a single x: nested(2) is "<g><g>x</g></g>".
// The length is 7 * elements + 1 bytes.
std::string nested(std::size_t elements) {
    std::string text;
    for (std::size_t i = 0; i < elements; ++i) text += "<g>";
    text += "x";
    for (std::size_t i = 0; i < elements; ++i) text += "</g>";
    return text;
}

TEST(XmlDocument, NestingUpToTheLimitNeedsNoRecursion) {
    // The root and max_element_depth levels below it.
    constexpr std::size_t elements = xml::max_element_depth + 1;
    const std::string text = nested(elements);
    const auto doc = parse_ok(text);
    // One node per element plus the text node. Elements take ids 0 to elements - 1, so the
    // innermost is elements - 1 and the text has id elements.
    ASSERT_EQ(doc.size(), elements + 1);
    const auto& innermost = doc.node(elements - 1);
    EXPECT_EQ(innermost.depth, xml::max_element_depth);
    EXPECT_EQ(innermost.range.in(text), "<g>x</g>");
    EXPECT_EQ(doc.node(elements).text, "x");
    EXPECT_EQ(doc.root().range.size(), text.size());
    EXPECT_EQ(doc.ancestors(elements).size(), elements);
}

TEST(XmlDocument, DeeperNestingIsRefusedAtTheFirstTooDeepTagAndTheRestIsNotRead) {
    // The tag that goes one level too deep starts after max_element_depth + 1 tags of three characters.
    const std::string expected = fmt::format("the document nests elements more than 256 levels below the root at "
                                             "line 1, column {}",
                                             (xml::max_element_depth + 1) * 3 + 1);
    // The smallest refused depth and a huge one must give the same message, since reading stops at
    // the same tag in both.
    for (const std::size_t elements : {std::size_t{xml::max_element_depth} + 2, std::size_t{1'000'000}}) {
        SCOPED_TRACE(elements);
        // Seven megabytes, of which only the first can be read: a reader that
        // took in the whole text before it stops would fault.
        const horavelle_test::GuardedText text(nested(elements), std::size_t{1} << 20);
        const auto doc = xml::parse(text.text());
        ASSERT_FALSE(doc.has_value());
        EXPECT_EQ(doc.error(), expected);
    }
}

// The text is read in pieces: tags, values and text that a piece cuts in two
// come out whole, with their places in the whole text.
TEST(XmlDocument, ALongDocumentIsReadWholeAcrossItsPieces) {
    std::string text = "<a>";
    std::vector<std::string> values;
    // Value lengths cycle from 0 to 996, so tags, quotes and text fall at ever different distances
    // from the borders between pieces. The element's text is its own index, which shows up lost or
    // reordered elements.
    for (std::size_t i = 0; text.size() < 600'000; ++i) {
        values.push_back(std::string(i % 997, static_cast<char>('a' + i % 26)));
        text += fmt::format("<b v=\"{}\">{}</b>", values.back(), i);
    }
    // One value, and one text, longer than several pieces.
    values.push_back(std::string(1'500'000, 'v'));
    text += "<b v=\"" + values.back() + "\">" + std::string(300'000, 't') + "</b></a>";

    const auto doc = parse_ok(text);
    const auto& children = doc.root().children;
    // Every loop pass pushed one value and wrote one b, and so did the long element after it, so
    // child i belongs to values[i].
    ASSERT_EQ(children.size(), values.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
        const xml::Node& b = doc.node(children[i]);
        ASSERT_TRUE(b.range.in(text).starts_with("<b v=\"") && b.range.in(text).ends_with("</b>")) << i;
        ASSERT_EQ(b.attributes.size(), 1u) << i;
        ASSERT_EQ(b.attributes[0].value, values[i]) << i;
        ASSERT_EQ(b.attributes[0].value_range.in(text), values[i]) << i;
        // Text that arrives in several pieces must still be joined into one node; the 300,000-byte
        // run in the last element tests this hardest.
        ASSERT_EQ(b.children.size(), 1u) << i;
        const xml::Node& t = doc.node(b.children[0]);
        const std::string expected = i + 1 < children.size() ? std::to_string(i) : std::string(300'000, 't');
        ASSERT_EQ(t.text, expected) << i;
        ASSERT_EQ(t.range.in(text), expected) << i;
    }
}

// Declares length entities, each but the first referring to the one before: entity_chain(3) has e0
// = "x", e1 = "&e0;" and e2 = "&e1;". The last is used in an attribute and in content. The length
// must be at least 1, because length - 1 is unsigned and would wrap.
std::string entity_chain(std::size_t length) {
    std::string text = "<!DOCTYPE a [\n<!ENTITY e0 \"x\">\n";
    for (std::size_t i = 1; i < length; ++i) {
        text += "<!ENTITY e" + std::to_string(i) + " \"&e" + std::to_string(i - 1) + ";\">\n";
    }
    text += "]>\n<a v=\"&e" + std::to_string(length - 1) + ";\">&e" + std::to_string(length - 1) + ";</a>";
    return text;
}

// 512 is the largest accepted count; the table of refused texts holds the same chain with 513.
TEST(XmlDocument, ALongEntityChainWithinTheLimitExpands) {
    const auto text = entity_chain(512);
    const auto doc = parse_ok(text);
    EXPECT_EQ(doc.root().attributes[0].value, "x");
    EXPECT_EQ(doc.node(1).text, "x");
}

struct Refused {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    std::string text;
    std::string message;  // the error must start with this
    // GoogleTest finds this by argument-dependent lookup and prints the name in place of the
    // document, which can be long.
    friend void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }
};

class XmlRefused : public testing::TestWithParam<Refused> {};

TEST_P(XmlRefused, GivesAMessageWithItsPosition) {
    const auto& c = GetParam();
    const auto doc = xml::parse(c.text);
    ASSERT_FALSE(doc.has_value());
    EXPECT_TRUE(doc.error().starts_with(c.message)) << doc.error();
    // Most cases leave the position out of their message, so its presence is checked separately
    // for every case.
    EXPECT_NE(doc.error().find(" at line "), std::string::npos) << doc.error();
}

// Each of l1 to l9 refers ten times to the entity before it, so a short text would expand to 10^9
// copies of l0. With ten entities it stays far below the entity count limit, so the amplification
// check is what refuses it.
std::string laughs() {
    std::string text = "<!DOCTYPE a [<!ENTITY l0 \"lollollollollollollollollollol\">";
    for (int i = 1; i < 10; ++i) {
        text += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) text += "&l" + std::to_string(i - 1) + ";";
        text += "\">";
    }
    return text + "]><a>&l9;</a>";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlRefused,
    testing::Values(Refused{"empty", "", "no element found at line 1, column 1"},
                    Refused{"mismatched", "<a>\n  <b></a>", "mismatched tag at line 2, column 8"},
                    Refused{"unclosed", "<a><b/>", "no element found"},
                    Refused{"invalid_utf8", "<a>\xC3\x28</a>", "not well-formed"},
                    Refused{"two_roots", "<a/><b/>", "junk after document element"},
                    Refused{"duplicate_attribute", "<a x='1' x='2'/>", "duplicate attribute"},
                    Refused{"unbound_prefix", "<p:a/>", "unbound prefix"},
                    Refused{"undefined_entity", "<a>&nope;</a>", "undefined entity"},
                    Refused{"entity_bomb", laughs(), "limit on input amplification factor"},
                    Refused{"markup_in_entity", "<!DOCTYPE a [<!ENTITY g \"<g/>\">]><a>&g;</a>",
                            "elements inside an entity's replacement text are not supported"},
                    Refused{"entity_chain_too_long", entity_chain(513),
                            "the document declares more than 512 entities"},
                    Refused{"recursive_entity", "<!DOCTYPE a [<!ENTITY r \"&r;\">]><a>&r;</a>",
                            "recursive entity reference"}),
    [](const testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

TEST(XmlDocument, OptionsRefuseADoctypeOrTooManyNodes) {
    const std::string_view text = "<!DOCTYPE a><a>t<b/></a>";
    EXPECT_TRUE(xml::parse(text).has_value());
    const auto no_dtd = xml::parse(text, {.allow_dtd = false});
    ASSERT_FALSE(no_dtd.has_value());
    EXPECT_TRUE(no_dtd.error().starts_with("document type declarations are not allowed")) << no_dtd.error();

    // The text makes three nodes, a, t and b; the doctype is not counted. The limit is inclusive,
    // so 3 passes and 2 is refused.
    EXPECT_TRUE(xml::parse(text, {.node_limit = 3}).has_value());
    const auto limited = xml::parse(text, {.node_limit = 2});
    ASSERT_FALSE(limited.has_value());
    EXPECT_TRUE(limited.error().starts_with("the document has more than 2 nodes")) << limited.error();
}

// Referencing a declared external entity is no error, unlike an undefined one, but it adds
// nothing: content read from the file would appear as a child of the root.
TEST(XmlDocument, ExternalEntitiesAreNeverRead) {
    const std::string_view text =
        "<!DOCTYPE a SYSTEM \"/etc/passwd\" [<!ENTITY f SYSTEM \"/etc/hostname\">]><a>&f;</a>";
    const auto doc = parse_ok(text);
    EXPECT_TRUE(doc.root().children.empty());
}

}  // namespace
