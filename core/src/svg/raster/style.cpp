// Reading the declarations of a style attribute and the references in values.

#include "style.hpp"

#include "css_tokens.hpp"
#include "internal.hpp"

#include <fmt/format.h>

#include <array>
#include <optional>

namespace horavelle_core::svg::raster::detail {

namespace xml = horavelle_platform::xml;

namespace {

// A token other than white space or a comment, and whether it lies outside
// every block of its declaration.
struct Part {
    CssToken token{};
    bool top = false;
};

// What a declaration, or any other item of a style text, holds after its
// first token: its first two and last three parts, and whether one of them is
// a token that no property's value takes.
struct Item {
    std::array<Part, 2> first{};
    std::array<Part, 3> last{};  // the latest last
    std::size_t count = 0;
    bool refused = false;

    void add(const Part& part) {
        if (count < first.size()) first[count] = part;
        last = {last[1], last[2], part};
        ++count;
    }
};

bool is_refused(CssKind kind) {
    return kind == CssKind::bad_string || kind == CssKind::bad_url || kind == CssKind::cdo || kind == CssKind::cdc;
}

// Reads an item of a style text from `first` (or from the next token) to the
// `;` that ends it outside every block, or to the end of the text; an at-rule
// also ends after a {} block outside the others.
Item read_item(CssTokenizer& tokens, std::optional<CssToken> first, bool at_rule) {
    Item item;
    CssBlocks blocks;
    for (auto token = first ? first : tokens.next(); token; token = tokens.next()) {
        const CssKind kind = token->kind;
        if (kind == CssKind::white_space || kind == CssKind::comment) continue;
        const std::size_t depth = blocks.depth();
        if (kind == CssKind::semicolon && depth == 0) break;
        item.add({*token, depth == 0});
        const bool closes_nothing = !blocks.take(kind);
        item.refused = item.refused || closes_nothing || is_refused(kind);
        if (at_rule && kind == CssKind::close_curly && depth == 1 && blocks.depth() == 0) break;
    }
    return item;
}

// The declaration that an item read after the name `name` makes, if any.
std::optional<Declaration> declaration(std::string_view style, const CssToken& name, const Item& item) {
    if (item.count == 0 || item.first[0].token.kind != CssKind::colon) return std::nullopt;
    std::size_t values = item.count - 1;
    const Part& bang = item.last[1];
    const Part& important = item.last[2];
    const bool is_important = values >= 2 && important.top && important.token.kind == CssKind::ident &&
                              bang.top && bang.token.kind == CssKind::delim && bang.token.range.in(style) == "!" &&
                              same_ignoring_ascii_case(css_decoded(important.token.range.in(style)), "important");
    if (is_important) values -= 2;
    if (values == 0 || item.refused) return std::nullopt;
    const xml::ByteRange value{item.first[1].token.range.start, item.last[is_important ? 0 : 2].token.range.end};
    return Declaration{css_decoded(name.range.in(style)), value.in(style), is_important,
                       {name.range.start, item.last[2].token.range.end}};
}

}  // namespace

std::vector<Declaration> style_declarations(std::string_view style) {
    std::vector<Declaration> declarations;
    CssTokenizer tokens(style);
    while (const auto token = tokens.next()) {
        switch (token->kind) {
        case CssKind::white_space:
        case CssKind::comment:
        case CssKind::semicolon:
            break;
        case CssKind::ident:
            if (auto found = declaration(style, *token, read_item(tokens, std::nullopt, false))) {
                declarations.push_back(std::move(*found));
            }
            break;
        case CssKind::at_keyword:
            read_item(tokens, std::nullopt, true);
            break;
        default:
            read_item(tokens, token, false);  // no name: the whole item sets nothing
        }
    }
    return declarations;
}

std::optional<std::string_view> declared_value(std::string_view style, std::string_view property,
                                               bool (*takes)(std::string_view value)) {
    std::optional<std::string_view> value;
    bool important = false;
    for (const Declaration& declaration : style_declarations(style)) {
        if (declaration.name != property || (important && !declaration.important)) continue;
        if (takes && !takes(declaration.value)) continue;
        value = declaration.value;
        important = declaration.important;
    }
    return value;
}

std::string closing(std::string_view style) {
    CssTokenizer tokens(style);
    CssBlocks blocks;
    std::string_view cut;
    while (const auto token = tokens.next()) {
        blocks.take(token->kind);
        cut = tokens.cut();
    }
    return std::string(cut) + blocks.closers();
}

std::string declared_last(std::string_view style, std::string_view declarations) {
    return fmt::format("{}{};{}", style, closing(style), declarations);
}

Edit declare_last(const xml::Node& element, std::string_view declarations) {
    if (const xml::Attribute* style = element.attribute("style")) {
        const std::size_t end = style->value_range.end;
        // Only what goes after the value as written.
        const std::string declared = declared_last(style->value, declarations);
        return {{end, end}, escaped_attribute(std::string_view(declared).substr(style->value.size()))};
    }
    const std::size_t name_end = after_name(element);
    return {{name_end, name_end}, fmt::format(" style=\"{}\"", escaped_attribute(declarations))};
}

std::vector<std::string_view> url_ids(std::string_view value) {
    std::vector<std::string_view> ids;
    // Every `url(` before one `)` closes there, and finds the same `#` in
    // what it holds: each is looked for again only past the last one found,
    // never from each `url(` (a value of a million of them took seconds).
    constexpr auto none = std::string_view::npos;
    std::size_t close = 0;
    std::size_t hash_from = 0;
    std::optional<std::size_t> next_hash;  // the first `#` at or past hash_from
    for (auto at = value.find("url("); at != none; at = value.find("url(", at + 4)) {
        if (at >= close) close = value.find(')', at);
        if (close == none) break;
        std::string_view inside = trim(value.substr(at + 4, close - at - 4));
        if (inside.size() >= 2 && (inside.front() == '"' || inside.front() == '\'') && inside.back() == inside.front()) {
            inside = inside.substr(1, inside.size() - 2);
        }
        const std::size_t begin = static_cast<std::size_t>(inside.data() - value.data());
        const std::size_t end = begin + inside.size();
        if (!next_hash || begin < hash_from || (*next_hash != none && *next_hash < begin)) {
            hash_from = begin;
            next_hash = value.find('#', begin);
        }
        if (*next_hash == none || *next_hash >= end) continue;
        ids.push_back(trim(value.substr(*next_hash + 1, end - *next_hash - 1)));
    }
    return ids;
}

}  // namespace horavelle_core::svg::raster::detail
