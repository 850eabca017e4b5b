// Gathering a drawing's style sheets and reading their rules loosely.

#include "style_sheets.hpp"

#include "css_tokens.hpp"
#include "internal.hpp"

#include <glib.h>

#include <optional>

namespace horavelle_core::svg::raster::detail {

namespace xml = horavelle_platform::xml;

// Collects a drawing's CSS and indexes its rules so that the declarations that may apply to an
// element can be looked up. StyleSheets::of gathers sheet texts from style elements, stylesheet
// instructions and imported data URLs, and works through them as a stack of pending sheets. Each
// rule with declarations is stored with one key per selector, taken from the selector's last
// compound; index() then files the rules by key. Keys and lookups are both lowercased here, and
// must stay so to meet. What declarations_for returns is a set of candidates, neither matched in
// full nor put in cascade order.
std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = char(c + ('a' - 'A'));
    }
    return lower;
}

namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && same_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    // Setting bit 0x20 folds ASCII capitals onto small letters, so `F` (0x46) becomes `f` (0x66)
    // and gives 15.
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') return (c | 0x20) - 'a' + 10;
    return -1;
}

// A `%` and two hexadecimal digits stand for that byte; any other `%` is kept.
std::string percent_decoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Both digits must lie inside the text, so a `%4` at the end is kept as written. `%3B`
        // gives 3 * 16 + 11 = 59, a `;`. Output is not decoded again: `%2541` becomes `%41`.
        if (text[at] == '%' && at + 2 < text.size() && hex_digit(text[at + 1]) >= 0 && hex_digit(text[at + 2]) >= 0) {
            out += char(hex_digit(text[at + 1]) * 16 + hex_digit(text[at + 2]));
            at += 2;
        } else {
            out += text[at];
        }
    }
    return out;
}

// `broken` is a data URL without a comma, which marks the sheets incomplete; `other` is passed
// over without a mark.
enum class UrlKind { other, data, broken };

// The content of a data URL whatever its media type: its text after the first
// comma, percent-decoded, and then base64-decoded when its header ends in
// `;base64`. Other URLs hold nothing that librsvg would read here.
UrlKind data_url_content(std::string_view url, std::string& content) {
    url = trim(url);
    if (!starts_with_ignoring_case(url, "data:")) return UrlKind::other;
    const std::size_t comma = url.find(',');
    if (comma == std::string_view::npos) return UrlKind::broken;
    const std::string_view header = url.substr(5, comma - 5);
    // Only the last parameter counts: in `data:text/css;charset=utf-8;base64,` the header ends in
    // `base64` after its last `;`.
    const std::size_t semicolon = header.rfind(';');
    const bool base64 = semicolon != std::string_view::npos &&
                        same_ignoring_ascii_case(trim(header.substr(semicolon + 1)), "base64");
    // Percent-decoding comes before base64, so that padding written as `%3D` reaches the decoder
    // as `=`.
    content = percent_decoded(url.substr(comma + 1));
    if (!base64) return UrlKind::data;
    // GLib's decoder passes over what is not base64: it reads at least what a
    // stricter one reads.
    gsize length = 0;
    guchar* bytes = g_base64_decode(content.c_str(), &length);
    content.assign(reinterpret_cast<const char*>(bytes), length);
    g_free(bytes);
    return UrlKind::data;
}

// The text a url or string token stands for.
std::string url_text(std::string_view token, CssKind kind) {
    if (kind == CssKind::string) {
        token.remove_prefix(1);
        // A string that runs to the end of the text has no closing quote, so one is removed only
        // where it stands.
        if (!token.empty() && (token.back() == '"' || token.back() == '\'')) token.remove_suffix(1);
        return css_decoded(token);
    }
    const std::size_t open = token.find('(');
    token.remove_prefix(open == std::string_view::npos ? token.size() : open + 1);
    if (!token.empty() && token.back() == ')') token.remove_suffix(1);
    return css_decoded(trim(token));
}

// The keys of a selector list, one per selector.
std::vector<SelectorKey> selector_keys(std::string_view prelude) {
    std::vector<SelectorKey> keys;
    // The compound being read. `#a .b > rect` ends with only the type `rect`: each combinator
    // makes the next simple selector start afresh, as the key must describe the element itself and
    // not its ancestors or siblings.
    struct Compound {
        std::string type, id, class_name;
        bool unreadable = false;
    } compound;
    // The reset waits for the next simple selector, because white space may also just trail: in
    // `rect , g` the space before the comma must not lose `rect`.
    bool combined = false;  // a combinator came since the last simple selector
    auto start_simple = [&] {
        if (combined) compound = Compound{};
        combined = false;
    };
    // One key per selector is enough, since an element must meet every part of the compound:
    // `rect.a#b` is filed under the id `b` alone. Of several classes the last is kept. A compound
    // that is unreadable, or has no id, class or type, gets the default key.
    auto finish = [&] {
        SelectorKey key;
        if (compound.unreadable) {
            key = {};
        } else if (!compound.id.empty()) {
            key = {SelectorKey::Kind::id, ascii_lower(compound.id)};
        } else if (!compound.class_name.empty()) {
            key = {SelectorKey::Kind::class_name, ascii_lower(compound.class_name)};
        } else if (!compound.type.empty()) {
            key = {SelectorKey::Kind::type, ascii_lower(compound.type)};
        }
        keys.push_back(std::move(key));
        compound = Compound{};
        combined = false;
    };
    CssTokenizer tokens(prelude);
    // The opening token is already consumed, so it is counted by hand. Skipping to its closer
    // keeps the comma in `:not(a, b)` from splitting the selector.
    auto skip_block = [&tokens](CssKind opening) {
        CssBlocks blocks;
        blocks.take(opening);
        while (blocks.depth() > 0) {
            const auto token = tokens.next();
            if (!token) return;
            blocks.take(token->kind);
        }
    };
    bool after_dot = false, after_colon = false;
    while (const auto token = tokens.next()) {
        const std::string_view text = token->range.in(prelude);
        // Each flag holds for the very next token only. In `a::before` the second colon sets it
        // again, so `before` is not taken for a type.
        const bool dot = after_dot, colon = after_colon;
        after_dot = after_colon = false;
        switch (token->kind) {
        case CssKind::comment:
            break;
        case CssKind::white_space:
            combined = true;
            break;
        case CssKind::comma:
            finish();
            break;
        case CssKind::ident:
            if (colon) break;  // a pseudo-class or pseudo-element: it only narrows
            start_simple();
            (dot ? compound.class_name : compound.type) = css_decoded(text);
            break;
        case CssKind::hash:
            start_simple();
            compound.id = css_decoded(text.substr(1));
            break;
        case CssKind::colon:
            start_simple();
            after_colon = true;
            break;
        case CssKind::function:
            skip_block(CssKind::function);  // :not(), :nth-child(), :lang() and the like narrow
            // After a colon the function only narrows, and the colon has already started the new
            // compound: `g :not(a)` does not keep `g`.
            if (!colon) compound.unreadable = true;
            break;
        case CssKind::open_square:
            start_simple();
            skip_block(CssKind::open_square);  // attribute selectors narrow
            break;
        case CssKind::delim:
            if (text == ".") {
                start_simple();
                after_dot = true;
            } else if (text == "*") {
                start_simple();
                compound.type.clear();
            } else if (text == "|") {
                compound.type.clear();  // what came was a namespace prefix
            } else if (text == ">" || text == "+" || text == "~") {
                combined = true;
            } else {
                compound.unreadable = true;
            }
            break;
        default:
            compound.unreadable = true;
        }
    }
    // The last selector has no comma after it. An empty prelude also gets a key here, so the list
    // is never empty.
    finish();
    return keys;
}

// `text` is a view into a string that `texts_` owns; `nesting` counts the imports and at-rule
// blocks around it.
struct Sheet {
    std::string_view text;
    std::size_t nesting = 0;
};

// A rule of a sheet: its prelude, its block's content when it has one, and
// the first url or string of its prelude.
struct RuleParts {
    // Offsets into the sheet's text, with the braces left out: `a{b:c}` has the prelude 0 to 1 and
    // the block 2 to 5.
    xml::ByteRange prelude;
    std::optional<xml::ByteRange> block;
    std::optional<CssToken> first_url;
};

// Reads a rule from its first token: its prelude up to the `{` that opens its
// block outside the prelude's own blocks, then that block up to its `}` (or
// the end of the text). An at-rule without a block ends at a `;` instead.
RuleParts read_rule(CssTokenizer& tokens, std::string_view text, const CssToken& first, bool at_rule) {
    RuleParts parts;
    // Holds if the text ends before any `{`; the rule then comes back without a block.
    parts.prelude = {first.range.start, text.size()};
    CssBlocks blocks;
    std::optional<CssToken> token = first;
    for (; token; token = tokens.next()) {
        if (blocks.depth() == 0 && token->kind == CssKind::open_curly) break;
        // Only an at-rule ends here. In any other rule a `;` stays part of the prelude, and
        // reading goes on to the `{`.
        if (blocks.depth() == 0 && at_rule && token->kind == CssKind::semicolon) {
            parts.prelude.end = token->range.start;
            return parts;
        }
        // Looked for at any depth, so that `url("...")`, a function holding a string in CSS's
        // tokens, is found as well as a bare url.
        if (!parts.first_url && (token->kind == CssKind::url || token->kind == CssKind::string)) {
            parts.first_url = token;
        }
        blocks.take(token->kind);
    }
    if (!token) return parts;
    parts.prelude.end = token->range.start;
    // Counted afresh from the rule's own `{`, so inner braces stay in the content. A block never
    // closed runs to the end of the text.
    CssBlocks block;
    block.take(CssKind::open_curly);
    std::size_t end = text.size();
    while (const auto inside = tokens.next()) {
        block.take(inside->kind);
        if (block.depth() == 0) {
            end = inside->range.start;
            break;
        }
    }
    parts.block = xml::ByteRange{token->range.end, end};
    return parts;
}

}  // namespace

// `cuts` must be in document order: one index walks them alongside the nodes and never goes back.
StyleSheets StyleSheets::of(const xml::Document& document, std::string_view text,
                            std::span<const xml::ByteRange> cuts) {
    StyleSheets sheets;
    std::vector<Sheet> pending;
    auto add_sheet = [&](std::string_view sheet, std::size_t nesting) {
        // A sheet at exactly MAX_NESTING is still read; a deeper one is dropped and the result
        // marked incomplete.
        if (nesting > MAX_NESTING) {
            sheets.incomplete_ = true;
        } else {
            pending.push_back({sheet, nesting});
        }
    };
    auto add_data_url = [&](std::string_view url, std::size_t nesting) {
        std::string content;
        const UrlKind kind = data_url_content(url, content);
        if (kind == UrlKind::broken) {
            sheets.incomplete_ = true;
        } else if (kind == UrlKind::data) {
            // Each string has its own allocation, because pending sheets hold views into it:
            // strings stored directly in the vector could move their characters when it grows.
            sheets.texts_.push_back(std::make_unique<std::string>(std::move(content)));
            add_sheet(*sheets.texts_.back(), nesting);
        }
    };

    std::size_t cut = 0;
    for (xml::NodeId id = 0; id < document.size(); ++id) {
        const xml::Node& node = document.node(id);
        while (cut < cuts.size() && cuts[cut].end <= node.range.start) ++cut;
        if (cut < cuts.size() && node.range.start >= cuts[cut].start) {
            // The loop's own increment then lands on subtree_end, the first node after the
            // subtree.
            id = node.subtree_end - 1;  // librsvg never sees this subtree
            continue;
        }
        // The namespace is not checked, so a `style` element of any namespace counts.
        if (!node.is_element() || node.local_name != "style") continue;
        // librsvg joins the character data that comments split.
        std::string joined;
        for (const xml::NodeId child : node.children) {
            if (document.node(child).is_text()) joined += document.node(child).text;
        }
        sheets.texts_.push_back(std::make_unique<std::string>(std::move(joined)));
        add_sheet(*sheets.texts_.back(), 0);
    }
    // Processing instructions are not among the document's nodes: each one in
    // the text is looked at, in comments too.
    constexpr std::string_view instruction = "<?xml-stylesheet";
    for (std::size_t at = text.find(instruction); at != std::string_view::npos;
         at = text.find(instruction, at + instruction.size())) {
        const std::size_t end = std::min(text.find("?>", at), text.size());
        const std::string_view data = text.substr(at + instruction.size(), end - at - instruction.size());
        // Every `data:` is tried, whichever pseudo-attribute holds it, and runs to the next quote
        // of either kind or to the end of the instruction.
        for (std::size_t url = 0; url + 5 <= data.size(); ++url) {
            if (!starts_with_ignoring_case(data.substr(url), "data:")) continue;
            const std::size_t close = std::min(data.find_first_of("\"'", url), data.size());
            add_data_url(data.substr(url, close - url), 1);
            url = close;
        }
    }

    while (!pending.empty()) {
        // Taken from the end, so the last sheet added is read first, and `rules_` does not follow
        // the order of the sheets in the drawing.
        const Sheet sheet = pending.back();
        pending.pop_back();
        CssTokenizer tokens(sheet.text);
        while (const auto token = tokens.next()) {
            const CssKind kind = token->kind;
            if (kind == CssKind::white_space || kind == CssKind::comment || kind == CssKind::semicolon ||
                kind == CssKind::cdo || kind == CssKind::cdc) {
                continue;
            }
            const bool at_rule = kind == CssKind::at_keyword;
            const RuleParts rule = read_rule(tokens, sheet.text, *token, at_rule);
            if (at_rule) {
                // Drops the `@` and decodes escapes, so an escaped spelling of `import` is
                // recognised too.
                const std::string name = css_decoded(token->range.in(sheet.text).substr(1));
                if (same_ignoring_ascii_case(name, "import") && rule.first_url) {
                    add_data_url(url_text(rule.first_url->range.in(sheet.text), rule.first_url->kind),
                                 sheet.nesting + 1);
                }
                // librsvg reads no other at-rule, but the rules inside one count all the same.
                if (rule.block) add_sheet(rule.block->in(sheet.text), sheet.nesting + 1);
                continue;
            }
            if (!rule.block) continue;
            SheetRule read;
            read.declarations = style_declarations(rule.block->in(sheet.text));
            if (read.declarations.empty()) continue;
            read.keys = selector_keys(rule.prelude.in(sheet.text));
            sheets.rules_.push_back(std::move(read));
        }
    }
    // Must come after the last rule is stored, since it files positions in `rules_`.
    sheets.index();
    return sheets;
}

void StyleSheets::index() {
    for (std::size_t rule = 0; rule < rules_.size(); ++rule) {
        // A rule is filed once per key, so `.a, .b` is found twice for an element of both classes,
        // and its declarations are then returned twice.
        for (const SelectorKey& key : rules_[rule].keys) {
            switch (key.kind) {
            case SelectorKey::Kind::any: any_.push_back(rule); break;
            case SelectorKey::Kind::type: by_type_[key.name].push_back(rule); break;
            case SelectorKey::Kind::id: by_id_[key.name].push_back(rule); break;
            case SelectorKey::Kind::class_name: by_class_[key.name].push_back(rule); break;
            }
        }
    }
}

// The pointers lead into `rules_` and hold only while this object lives unchanged.
std::vector<const Declaration*> StyleSheets::declarations_for(const xml::Node& element) const {
    std::vector<const Declaration*> found;
    if (rules_.empty()) return found;
    auto add = [&](std::span<const std::size_t> rules) {
        for (const std::size_t rule : rules) {
            for (const Declaration& declaration : rules_[rule].declarations) found.push_back(&declaration);
        }
    };
    auto look_up = [&](const std::unordered_map<std::string, std::vector<std::size_t>>& map, std::string_view name) {
        if (map.empty()) return;
        if (const auto rules = map.find(ascii_lower(name)); rules != map.end()) add(rules->second);
    };
    add(any_);
    look_up(by_type_, element.local_name);
    for (const xml::Attribute& attribute : element.attributes) {
        // An id or class in any namespace: a selector may take either.
        if (attribute.local_name == "id") look_up(by_id_, attribute.value);
        if (attribute.local_name != "class" || by_class_.empty()) continue;
        std::string_view classes = attribute.value;
        // For ` a  b` this looks up `a`, then `b`; white space left at the end finds no start and
        // stops the loop.
        while (!classes.empty()) {
            const std::size_t start = classes.find_first_not_of(" \t\r\n\f");
            if (start == std::string_view::npos) break;
            classes.remove_prefix(start);
            const std::size_t end = std::min(classes.find_first_of(" \t\r\n\f"), classes.size());
            look_up(by_class_, classes.substr(0, end));
            classes.remove_prefix(end);
        }
    }
    return found;
}

}  // namespace horavelle_core::svg::raster::detail
