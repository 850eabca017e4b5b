// Damaged documents: every one either parses into ranges that fit the text and
// nest properly, or is refused with a positioned message. Never a crash.

#include "horavelle_platform/xml.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace xml = horavelle_platform::xml;

namespace {

constexpr std::string_view seed =
    "<?xml version='1.0'?>\n<!DOCTYPE svg [<!ENTITY c \"#f00\">]>\n"
    "<svg xmlns='http://www.w3.org/2000/svg' xmlns:l='http://www.w3.org/1999/xlink'>\n"
    "  <defs><linearGradient id='g' l:href='#h'><stop stop-color='&c;'/></linearGradient></defs>\n"
    "  <g id='a' style='fill:#abc;stroke: #def'><text>1 &amp; <![CDATA[<2>]]><tspan>3</tspan></text></g>\n"
    "  <!-- note --><?pi data?><rect fill=\"url(#g)\"/>\n"
    "</svg>\n";

// The last entry needs its explicit length, since a string_view built from "\0" alone would be
// empty. The lone \xC3 and \xFF make invalid UTF-8 in most places.
constexpr std::string_view pieces[] = {"<", ">", "&", ";", "\"", "'", "<g>", "</g>", "&amp;", "&c;", "<![CDATA[",
                                       "]]>", "<!--", "\xC3", "\xFF", "=", ":", "l:", " ", std::string_view("\0", 1)};

// Returns void because the ASSERT macros need that; a failure leaves only this function, so the
// caller has to check for it.
void check_consistent(const xml::Document& doc, std::string_view text) {
    for (xml::NodeId id = 0; id < doc.size(); ++id) {
        const auto& node = doc.node(id);
        ASSERT_LE(node.range.start, node.range.end);
        ASSERT_LE(node.range.end, text.size());
        // subtree_end is exclusive, so even a leaf ends at id + 1 or later.
        ASSERT_GT(node.subtree_end, id);
        ASSERT_LE(node.subtree_end, doc.size());
        if (node.parent != xml::no_node) {
            const auto& parent = doc.node(node.parent);
            // Parents have smaller ids than their children, so a walk up the parents must end.
            ASSERT_LT(node.parent, id);
            ASSERT_LE(parent.range.start, node.range.start);
            ASSERT_GE(parent.range.end, node.range.end);
            ASSERT_LE(node.subtree_end, parent.subtree_end);
        }
        for (const auto& attribute : node.attributes) {
            ASSERT_LE(node.start_tag.start, attribute.range.start);
            ASSERT_LE(attribute.value_range.end, node.start_tag.end);
            ASSERT_LE(attribute.range.start, attribute.value_range.start);
        }
    }
}

TEST(XmlMutations, DamagedDocumentsParseConsistentlyOrAreRefused) {
    // The fixed seed and the plain use of % instead of a library distribution give the same
    // documents on every run and platform.
    std::mt19937 rng(20240601);
    for (int round = 0; round < 3000; ++round) {
        std::string text(seed);
        for (int edit = 1 + static_cast<int>(rng() % 3); edit > 0; --edit) {
            // The position may equal the size, which erase and insert accept; overwriting a byte
            // needs an existing one, hence the check in the default case.
            const std::size_t at = rng() % (text.size() + 1);
            switch (rng() % 3) {
                case 0: text.erase(at, 1 + rng() % 6); break;
                case 1: text.insert(at, pieces[rng() % std::size(pieces)]); break;
                default: if (at < text.size()) text[at] = static_cast<char>(rng()); break;
            }
        }
        const auto doc = xml::parse(text);
        if (doc) {
            check_consistent(*doc, text);
        } else {
            ASSERT_NE(doc.error().find(" at line "), std::string::npos) << doc.error();
        }
        // Catches a failure inside check_consistent and prints the damaged text, then stops at
        // this first bad document.
        if (HasFatalFailure()) {
            ADD_FAILURE() << "document: " << text;
            return;
        }
    }
}

}  // namespace
