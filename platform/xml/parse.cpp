// Builds a Document from expat's events, with the source position of every node.
//
// Expat reports each event's byte index and byte count in the text. A start
// tag's attribute value ranges are not reported, so they are found by scanning
// the start tag's bytes; expat has already checked that tag, so the scan only
// has to skip names and quoted values.

#include "horavelle_platform/xml.hpp"

// The library is built with DTD support (and with it the guard against
// entity-expansion bombs); this makes expat.h declare those functions too.
#ifndef XML_DTD
#define XML_DTD 1
#endif
#include <expat.h>

#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <new>

namespace horavelle_platform::xml {

namespace {

// Separates namespace URI, local name and prefix in the names expat reports.
// U+0001 cannot occur in an XML 1.0 document, not even as a character reference.
constexpr XML_Char name_separator = '\x01';

// Expat expands nested entities recursively, one level per entity in the
// chain, and every level of a chain needs an entity of its own. Bounding the
// number of declarations bounds that recursion; real drawings declare a few.
constexpr std::size_t max_entity_declarations = 512;

// The input amplification that entity expansion may reach, and the expanded
// size from which that limit applies; below it any expansion is accepted.
constexpr float max_amplification = 100.0f;
constexpr unsigned long long amplification_threshold = 4ull * 1024 * 1024;

// Text is handed to expat in pieces, so that a document refused early (too
// deep, too many nodes) costs what its first part costs: expat copies every
// piece into a buffer of its own before it reads it. Each piece is four times
// the size of the one before, because expat reads a token that a piece cuts
// off again from its start with the next piece: growing pieces keep a token
// of any length linear in cost (a value of a megabyte costs a sixth more than
// read at once; doubling pieces cost three quarters more). The largest piece
// fits expat's int length argument.
constexpr std::size_t first_piece_size = std::size_t{64} << 10;
constexpr std::size_t piece_growth = 4;
constexpr std::size_t largest_piece_size = std::size_t{1} << 30;

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

struct SplitName {
    std::string_view uri;
    std::string_view local;
    std::string_view prefix;
};

// "local", "uri\1local" (default namespace) or "uri\1local\1prefix".
SplitName split_name(std::string_view name) {
    const auto first = name.find(name_separator);
    if (first == std::string_view::npos) return {{}, name, {}};
    SplitName out;
    out.uri = name.substr(0, first);
    const auto rest = name.substr(first + 1);
    const auto second = rest.find(name_separator);
    if (second == std::string_view::npos) {
        out.local = rest;
    } else {
        out.local = rest.substr(0, second);
        out.prefix = rest.substr(second + 1);
    }
    return out;
}

struct RawAttribute {
    std::string_view qname;
    ByteRange range;
    ByteRange value;
};

// The attributes of a start tag as written, in order, with offsets relative
// to `base`; nothing when the tag does not have the expected shape.
std::optional<std::vector<RawAttribute>> scan_start_tag(std::string_view tag, std::size_t base) {
    std::vector<RawAttribute> out;
    const std::size_t n = tag.size();
    std::size_t i = 1;  // after '<'
    while (i < n && !is_xml_space(tag[i]) && tag[i] != '/' && tag[i] != '>') ++i;
    for (;;) {
        while (i < n && is_xml_space(tag[i])) ++i;
        if (i >= n || tag[i] == '/' || tag[i] == '>') break;
        const std::size_t name_start = i;
        while (i < n && !is_xml_space(tag[i]) && tag[i] != '=') ++i;
        const auto qname = tag.substr(name_start, i - name_start);
        while (i < n && is_xml_space(tag[i])) ++i;
        if (i >= n || tag[i] != '=') return std::nullopt;
        ++i;
        while (i < n && is_xml_space(tag[i])) ++i;
        if (i >= n || (tag[i] != '"' && tag[i] != '\'')) return std::nullopt;
        const char quote = tag[i];
        const std::size_t value_start = ++i;
        const std::size_t value_end = tag.find(quote, value_start);
        if (value_end == std::string_view::npos) return std::nullopt;
        i = value_end + 1;
        out.push_back({qname, {base + name_start, base + i}, {base + value_start, base + value_end}});
    }
    return out;
}

bool is_namespace_declaration(std::string_view qname) {
    return qname == "xmlns" || qname.starts_with("xmlns:");
}

struct ParserDeleter {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

}  // namespace

class Builder {
public:
    Builder(std::string_view text, const ParseOptions& options) : text_(text), options_(options) {}

    std::expected<Document, std::string> run() {
        std::unique_ptr<XML_ParserStruct, ParserDeleter> owner(XML_ParserCreateNS("UTF-8", name_separator));
        if (!owner) return std::unexpected(std::string("out of memory"));
        parser_ = owner.get();
        XML_SetUserData(parser_, this);
        XML_SetReturnNSTriplet(parser_, XML_TRUE);
        XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
        XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser_, max_amplification);
        XML_SetBillionLaughsAttackProtectionActivationThreshold(parser_, amplification_threshold);
        XML_SetElementHandler(parser_, &Builder::on_start, &Builder::on_end);
        XML_SetCharacterDataHandler(parser_, &Builder::on_text);
        XML_SetCdataSectionHandler(parser_, &Builder::on_cdata_start, &Builder::on_cdata_end);
        XML_SetCommentHandler(parser_, &Builder::on_comment);
        XML_SetProcessingInstructionHandler(parser_, &Builder::on_instruction);
        XML_SetStartDoctypeDeclHandler(parser_, &Builder::on_doctype);
        XML_SetEntityDeclHandler(parser_, &Builder::on_entity);

        // A failure in a call-back stops the parser, and with it the feeding.
        std::size_t fed = 0;
        std::size_t piece_size = first_piece_size;
        XML_Status status = XML_STATUS_OK;
        do {
            const std::size_t piece = std::min(piece_size, text_.size() - fed);
            const bool last = fed + piece == text_.size();
            status = XML_Parse(parser_, text_.data() + fed, static_cast<int>(piece), last ? XML_TRUE : XML_FALSE);
            fed += piece;
            piece_size = std::min(piece_size * piece_growth, largest_piece_size);
        } while (status == XML_STATUS_OK && fed < text_.size());

        if (error_) return std::unexpected(std::move(*error_));
        if (status != XML_STATUS_OK) {
            return std::unexpected(with_position(XML_ErrorString(XML_GetErrorCode(parser_))));
        }
        if (doc_.nodes_.empty() || !open_.empty()) {
            // Expat never accepts a document without a closed root element.
            return std::unexpected(with_position("no element found"));
        }
        return std::move(doc_);
    }

private:
    std::string with_position(std::string_view what) const {
        return fmt::format("{} at line {}, column {}", what,
                           static_cast<unsigned long long>(XML_GetCurrentLineNumber(parser_)),
                           static_cast<unsigned long long>(XML_GetCurrentColumnNumber(parser_)) + 1);
    }

    void fail(std::string_view what) {
        if (error_) return;
        error_ = with_position(what);
        XML_StopParser(parser_, XML_FALSE);
    }

    // The bytes of the current event; empty when expat gives no position.
    std::optional<ByteRange> event_range() {
        const XML_Index index = XML_GetCurrentByteIndex(parser_);
        const int count = XML_GetCurrentByteCount(parser_);
        if (index < 0 || count < 0 || static_cast<std::size_t>(index) + static_cast<std::size_t>(count) > text_.size()) {
            fail("the reader lost its place in the text");
            return std::nullopt;
        }
        const auto start = static_cast<std::size_t>(index);
        return ByteRange{start, start + static_cast<std::size_t>(count)};
    }

    bool room_for_node() {
        const std::uint64_t limit = std::min<std::uint64_t>(options_.node_limit, no_node);
        if (doc_.nodes_.size() < limit) return true;
        fail(fmt::format("the document has more than {} nodes", limit));
        return false;
    }

    void start_element(const XML_Char* name, const XML_Char** atts) {
        const auto tag = event_range();
        if (!tag) return;
        if (tag->empty() || text_[tag->start] != '<') {
            fail("elements inside an entity's replacement text are not supported");
            return;
        }
        open_text_ = no_node;
        if (open_.size() > max_element_depth) {
            fail(fmt::format("the document nests elements more than {} levels below the root", max_element_depth));
            return;
        }
        if (!room_for_node()) return;

        const auto id = static_cast<NodeId>(doc_.nodes_.size());
        Node node;
        node.kind = NodeKind::Element;
        node.parent = open_.empty() ? no_node : open_.back();
        node.depth = static_cast<std::uint32_t>(open_.size());
        node.range = {tag->start, tag->end};
        node.start_tag = *tag;
        const auto element_name = split_name(name);
        node.namespace_uri = element_name.uri;
        node.local_name = element_name.local;
        node.prefix = element_name.prefix;

        auto raw = scan_start_tag(tag->in(text_), tag->start);
        if (!raw) {
            fail("the reader could not find the attributes of a start tag");
            return;
        }
        std::erase_if(*raw, [](const RawAttribute& a) { return is_namespace_declaration(a.qname); });
        const auto specified = static_cast<std::size_t>(XML_GetSpecifiedAttributeCount(parser_)) / 2;
        if (raw->size() != specified) {
            fail("the reader could not find the attributes of a start tag");
            return;
        }
        node.attributes.reserve(specified);
        for (std::size_t i = 0; i < specified; ++i) {
            const auto attribute_name = split_name(atts[2 * i]);
            const auto& found = (*raw)[i];
            const auto colon = found.qname.find(':');
            const auto written_local = colon == std::string_view::npos ? found.qname : found.qname.substr(colon + 1);
            if (written_local != attribute_name.local) {
                fail("the reader could not find the attributes of a start tag");
                return;
            }
            Attribute attribute;
            attribute.local_name = attribute_name.local;
            attribute.namespace_uri = attribute_name.uri;
            attribute.prefix = attribute_name.prefix;
            attribute.value = atts[2 * i + 1];
            attribute.value_range = found.value;
            attribute.range = found.range;
            node.attributes.push_back(std::move(attribute));
        }
        for (std::size_t i = specified; atts[2 * i] != nullptr; ++i) {
            const auto attribute_name = split_name(atts[2 * i]);
            Attribute attribute;
            attribute.local_name = attribute_name.local;
            attribute.namespace_uri = attribute_name.uri;
            attribute.prefix = attribute_name.prefix;
            attribute.value = atts[2 * i + 1];
            node.defaulted.push_back(std::move(attribute));
        }

        if (const auto* own_id = node.attribute("id")) doc_.first_by_id_.try_emplace(own_id->value, id);
        if (node.parent != no_node) doc_.nodes_[node.parent].children.push_back(id);
        doc_.nodes_.push_back(std::move(node));
        open_.push_back(id);
    }

    void end_element() {
        const auto tag = event_range();
        if (!tag) return;
        open_text_ = no_node;
        if (open_.empty()) {
            fail("an end tag without a start tag");
            return;
        }
        Node& node = doc_.nodes_[open_.back()];
        node.range.end = tag->end;
        node.subtree_end = static_cast<NodeId>(doc_.nodes_.size());
        open_.pop_back();
    }

    // Opens a text node at `at` or extends the open one to `at`'s end.
    Node* text_node(ByteRange at) {
        if (open_.empty()) return nullptr;  // character data outside the root is never kept
        if (open_text_ != no_node) {
            Node& node = doc_.nodes_[open_text_];
            node.range.end = std::max(node.range.end, at.end);
            return &node;
        }
        if (!room_for_node()) return nullptr;
        const auto id = static_cast<NodeId>(doc_.nodes_.size());
        Node node;
        node.kind = NodeKind::Text;
        node.parent = open_.back();
        node.depth = static_cast<std::uint32_t>(open_.size());
        node.range = at;
        node.subtree_end = id + 1;
        doc_.nodes_[node.parent].children.push_back(id);
        doc_.nodes_.push_back(std::move(node));
        open_text_ = id;
        return &doc_.nodes_.back();
    }

    void character_data(const XML_Char* data, int length) {
        const auto at = event_range();
        if (!at) return;
        if (Node* node = text_node(*at)) node->text.append(data, static_cast<std::size_t>(length));
    }

    void cdata_edge() {
        if (const auto at = event_range()) text_node(*at);
    }

    void instruction(const XML_Char* target, const XML_Char* data) {
        open_text_ = no_node;
        const auto at = event_range();
        if (!at) return;
        doc_.instructions_.push_back({target, data, *at});
    }

    void entity_declared() {
        if (++entity_declarations_ > max_entity_declarations) {
            fail(fmt::format("the document declares more than {} entities", max_entity_declarations));
        }
    }

    // Every expat call-back goes through here: nothing runs after a failure,
    // and no exception crosses expat's C frames.
    template <typename F>
    static void guarded(void* self, F&& body) {
        auto* builder = static_cast<Builder*>(self);
        if (builder->error_) return;
        try {
            body(*builder);
        } catch (const std::bad_alloc&) {
            builder->fail("out of memory");
        } catch (...) {
            builder->fail("unexpected failure while reading the document");
        }
    }

    static void XMLCALL on_start(void* self, const XML_Char* name, const XML_Char** atts) {
        guarded(self, [&](Builder& b) { b.start_element(name, atts); });
    }
    static void XMLCALL on_end(void* self, const XML_Char*) {
        guarded(self, [](Builder& b) { b.end_element(); });
    }
    static void XMLCALL on_text(void* self, const XML_Char* data, int length) {
        guarded(self, [&](Builder& b) { b.character_data(data, length); });
    }
    static void XMLCALL on_cdata_start(void* self) {
        guarded(self, [](Builder& b) { b.cdata_edge(); });
    }
    static void XMLCALL on_cdata_end(void* self) {
        guarded(self, [](Builder& b) { b.cdata_edge(); });
    }
    static void XMLCALL on_comment(void* self, const XML_Char*) {
        guarded(self, [](Builder& b) { b.open_text_ = no_node; });
    }
    static void XMLCALL on_instruction(void* self, const XML_Char* target, const XML_Char* data) {
        guarded(self, [&](Builder& b) { b.instruction(target, data); });
    }
    static void XMLCALL on_doctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        guarded(self, [](Builder& b) {
            if (!b.options_.allow_dtd) b.fail("document type declarations are not allowed");
        });
    }
    static void XMLCALL on_entity(void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                  const XML_Char*, const XML_Char*, const XML_Char*) {
        guarded(self, [](Builder& b) { b.entity_declared(); });
    }

    std::string_view text_;
    ParseOptions options_;
    XML_Parser parser_ = nullptr;
    Document doc_;
    std::vector<NodeId> open_;  // the elements whose end tag has not come yet
    NodeId open_text_ = no_node;
    std::size_t entity_declarations_ = 0;
    std::optional<std::string> error_;
};

std::expected<Document, std::string> parse(std::string_view text, const ParseOptions& options) {
    try {
        return Builder(text, options).run();
    } catch (const std::bad_alloc&) {
        return std::unexpected(std::string("out of memory"));
    }
}

}  // namespace horavelle_platform::xml
