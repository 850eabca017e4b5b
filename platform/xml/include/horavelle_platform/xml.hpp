#pragma once
// A small read-only XML document model over expat that remembers where every
// element, attribute value and text node lies in the source text, so that
// callers can edit the text by byte ranges and leave everything else alone.
//
//     auto doc = horavelle_platform::xml::parse(svg_text);
//     if (!doc) return std::unexpected(fmt::format("Failed to parse SVG: {}", doc.error()));
//     for (const auto& node : doc->nodes()) { ... }          // document order
//     xml::NodeId g = doc->find_by_id("hand");               // first element with id="hand"
//     if (const auto* fill = doc->node(g).attribute("fill")) // no namespace
//         svg_text.substr(fill->value_range.start, fill->value_range.size());
//
// The text is always read as UTF-8, whatever its XML declaration says, so every
// offset is a byte offset into the text that was parsed. The document does not
// keep or copy that text.
//
// Untrusted input is safe to parse: entity-expansion bombs are refused, no
// external entity or external DTD is ever read, nothing recurses per nesting
// level, and a document nested deeper than max_element_depth is refused at
// its first too-deep start tag. The text is read in pieces, so a document
// refused part-way costs about what its text up to the refusal costs: no more
// is read past it than three times what came before it, plus 64 KiB.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <expected>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace horavelle_platform::xml {

inline constexpr std::string_view xlink_namespace = "http://www.w3.org/1999/xlink";
inline constexpr std::string_view svg_namespace = "http://www.w3.org/2000/svg";

// The deepest an element may lie below the root element (the root itself is at
// depth 0). librsvg refuses any drawing nested deeper, so every reading of a
// face refuses it here first, with one message and before any step spends time
// or memory on a face that can never be drawn.
inline constexpr std::uint32_t max_element_depth = 256;

// Half-open byte range [start, end) into the parsed text.
struct ByteRange {
    std::size_t start = 0;
    std::size_t end = 0;

    std::size_t size() const { return end - start; }
    bool empty() const { return start == end; }
    // The bytes of `text` that this range covers (`text` must be the parsed text).
    std::string_view in(std::string_view text) const { return text.substr(start, end - start); }
    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// Index of a node in Document::nodes(); nodes are numbered in document order.
using NodeId = std::uint32_t;
inline constexpr NodeId no_node = std::numeric_limits<NodeId>::max();

enum class NodeKind : std::uint8_t { Element, Text };

struct Attribute {
    std::string local_name;
    std::string namespace_uri;  // empty: the attribute has no namespace
    std::string prefix;         // as written ("xlink" in xlink:href); empty without one
    std::string value;          // with entity and character references expanded, normalised as XML says
    ByteRange value_range;      // the raw value as written, between (not including) its quotes
    ByteRange range;            // the whole attribute as written: name through closing quote
};

struct Node {
    NodeKind kind = NodeKind::Element;
    NodeId parent = no_node;  // no_node only for the root element
    // One past the last node of this node's subtree: the node and all its
    // descendants are exactly the ids [own id, subtree_end), in document order.
    NodeId subtree_end = 0;
    std::uint32_t depth = 0;  // 0 for the root element

    // Element: from its '<' to the end of its end tag or empty-element tag.
    // Text: the character data as written, entity references and CDATA sections included.
    ByteRange range;

    // Element only.
    ByteRange start_tag;              // '<' through '>' of the start (or empty-element) tag
    std::string local_name;
    std::string namespace_uri;        // empty: no namespace
    std::string prefix;               // as written; empty without one
    std::vector<Attribute> attributes;  // in source order; xmlns declarations are not listed
    // Attributes that the document type declaration gives the element by
    // default, not written in its tag (no ranges); `attribute` never finds them.
    std::vector<Attribute> defaulted;
    std::vector<NodeId> children;     // element and text children, in order

    // Text only: the character data with references expanded. Adjacent
    // character data, references and CDATA sections form one text node; a
    // comment or processing instruction ends it.
    std::string text;

    bool is_element() const { return kind == NodeKind::Element; }
    bool is_text() const { return kind == NodeKind::Text; }

    // The attribute with this local name and no namespace (a prefixed one never matches).
    const Attribute* attribute(std::string_view local_name) const;
    // The attribute with this namespace URI and local name, under any prefix.
    const Attribute* attribute_ns(std::string_view namespace_uri, std::string_view local_name) const;
    // `attribute(name)`'s value, or nothing.
    std::optional<std::string_view> attribute_value(std::string_view local_name) const;
    // The `id` attribute without namespace.
    const Attribute* id() const { return attribute("id"); }
    // `href` without namespace, else `href` in the XLink namespace under any prefix.
    const Attribute* href() const;
};

// A processing instruction (`<?target data?>`), wherever it stands: before,
// in or after the root element, or inside an entity's replacement text.
struct Instruction {
    std::string target;
    std::string data;  // from the first character after the blanks that follow the target
    ByteRange range;   // as written; for one from an entity, where that entity is referenced
};

struct ParseOptions {
    // A document type declaration (with internal entities) is accepted; when
    // false, a document that has one is refused.
    bool allow_dtd = true;
    // Most nodes (elements and text nodes) a document may have.
    std::uint64_t node_limit = 4'294'967'295u;
};

class Document {
public:
    // All nodes in document order; the root element is node 0.
    std::span<const Node> nodes() const { return nodes_; }
    std::size_t size() const { return nodes_.size(); }
    const Node& node(NodeId id) const { return nodes_[id]; }
    const Node& root() const { return nodes_.front(); }
    NodeId root_id() const { return 0; }

    // The first element in document order whose `id` attribute (without
    // namespace, after expansion) equals `id` exactly, or no_node.
    NodeId find_by_id(std::string_view id) const;

    // The element's parent, grandparent, ..., up to the root element.
    std::vector<NodeId> ancestors(NodeId id) const;

    // The first text child of an element (text held by child elements does not count), or no_node.
    NodeId first_text_child(NodeId element) const;

    // The processing instructions, in document order (the XML declaration is not one).
    std::span<const Instruction> instructions() const { return instructions_; }

private:
    friend class Builder;
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::vector<Node> nodes_;
    std::vector<Instruction> instructions_;
    std::unordered_map<std::string, NodeId, Hash, std::equal_to<>> first_by_id_;
};

// Parses `text` as UTF-8. The error text names what is wrong and where, as
// "<what> at line <line>, column <column>" (both counted from 1, the column in
// characters), for example "mismatched tag at line 3, column 5".
// Elements that would come out of an entity's replacement text have no place
// in the source, so a document whose entities hold markup is refused; entities
// that hold only text are expanded as usual.
std::expected<Document, std::string> parse(std::string_view text, const ParseOptions& options = {});

}  // namespace horavelle_platform::xml
