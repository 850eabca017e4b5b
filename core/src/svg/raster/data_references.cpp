// Finding the data URLs of a document: in attributes, in style sheets and
// declarations (with the CSS tokenizer that cuts them as librsvg does), and
// in xml-stylesheet instructions.

#include "data_references.hpp"

#include "css_tokens.hpp"
#include "data_url.hpp"
#include "internal.hpp"

namespace horavelle_core::svg::raster::detail {

namespace xml = horavelle_platform::xml;

namespace {

constexpr std::string_view xinclude_namespace = "http://www.w3.org/2001/XInclude";

// The same five characters that the tokenizer takes as white space, so that url_value trims
// exactly what url() let pass.
bool is_css_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// A string token's value: without its quotes, a backslash before a line end
// dropped with the line end, other escapes decoded.
std::string string_value(std::string_view token) {
    if (token.empty()) return {};
    const char quote = token.front();
    token.remove_prefix(1);
    // The closing quote may be missing, when the end of the text cut the string short.
    if (!token.empty() && token.back() == quote) token.remove_suffix(1);
    std::string joined;
    for (std::size_t at = 0; at < token.size(); ++at) {
        if (token[at] == '\\' && at + 1 < token.size() &&
            (token[at + 1] == '\n' || token[at + 1] == '\r' || token[at + 1] == '\f')) {
            // The loop's own step adds one more: a backslash, `\r` and `\n` move on by 2 + 1 = 3
            // bytes.
            at += token[at + 1] == '\r' && at + 2 < token.size() && token[at + 2] == '\n' ? 2 : 1;
            continue;
        }
        joined += token[at];
        // The escaped character is copied together with its backslash. Otherwise the second
        // backslash of `\\` before a line end would be taken for the start of a continued line.
        if (token[at] == '\\' && at + 1 < token.size()) joined += token[++at];
    }
    return css_decoded(joined);
}

// An unquoted url token's value: what lies between `url(` and `)`, without
// the white space at either end, escapes decoded.
std::string url_value(std::string_view token) {
    const auto open = token.find('(');
    std::string_view inner = open == std::string_view::npos ? std::string_view{} : token.substr(open + 1);
    // A url left open at the end of the text has no `)` to drop.
    if (!inner.empty() && inner.back() == ')') inner.remove_suffix(1);
    while (!inner.empty() && is_css_space(inner.front())) inner.remove_prefix(1);
    while (!inner.empty() && is_css_space(inner.back())) inner.remove_suffix(1);
    return css_decoded(inner);
}

// A reference to an element of another document: a URL, `#` and an id
// (split at the last `#`). The URL, cleaned, when it is a data URL.
std::optional<std::string> document_url(std::string_view reference) {
    const auto hash = reference.rfind('#');
    // `#a` points into this document and `x#` names no element, so neither loads another document.
    if (hash == std::string_view::npos || hash == 0 || hash + 1 == reference.size()) return std::nullopt;
    std::string url = cleaned_url(reference.substr(0, hash));
    if (!is_data_url(url)) return std::nullopt;
    return url;
}

std::optional<std::string> data_url(std::string_view href) {
    std::string url = cleaned_url(href);
    // Unlike document_url, the whole reference is the URL and no `#` is asked for. The test is
    // made on the cleaned form, which is also the one returned.
    if (!is_data_url(url)) return std::nullopt;
    return url;
}

// Wider than the test in document_url: `#a` counts here as well.
bool names_element(std::string_view href) {
    const auto hash = href.rfind('#');
    return hash != std::string_view::npos && hash + 1 < href.size();
}

bool is_svg_element(const xml::Node& node, std::string_view local_name) {
    return node.is_element() && node.local_name == local_name && in_svg_namespace(node);
}

// The value of a pseudo-attribute of an instruction's data, as in
// `href="..."`; none without one.
std::optional<std::string_view> pseudo_attribute(std::string_view data, std::string_view name) {
    // Reads one name and quoted value after another. For `type="text/css" href="a"`, the first
    // pair is passed by jumping behind its closing quote, and the second gives `a`. A malformed
    // pair ends the search, even with the wanted name further on. The result is a view into
    // `data`, as written there.
    std::size_t at = 0;
    while (at < data.size()) {
        while (at < data.size() && (data[at] == ' ' || data[at] == '\t' || data[at] == '\n' || data[at] == '\r')) ++at;
        const std::size_t name_start = at;
        while (at < data.size() && data[at] != '=' && data[at] != ' ' && data[at] != '\t' && data[at] != '\n' &&
               data[at] != '\r') {
            ++at;
        }
        const std::string_view found = data.substr(name_start, at - name_start);
        while (at < data.size() && data[at] != '=' && (data[at] == ' ' || data[at] == '\t' || data[at] == '\n' ||
                                                       data[at] == '\r')) {
            ++at;
        }
        if (at >= data.size() || data[at] != '=') return std::nullopt;
        ++at;
        while (at < data.size() && (data[at] == ' ' || data[at] == '\t' || data[at] == '\n' || data[at] == '\r')) ++at;
        if (at >= data.size() || (data[at] != '"' && data[at] != '\'')) return std::nullopt;
        const char quote = data[at++];
        const auto end = data.find(quote, at);
        if (end == std::string_view::npos) return std::nullopt;
        if (found == name) return data.substr(at, end - at);
        at = end + 1;
    }
    return std::nullopt;
}

}  // namespace

void css_data_references(std::string_view css, bool style_sheet, xml::NodeId element,
                         std::vector<DataReference>& out) {
    CssTokenizer tokenizer(css);
    std::vector<CssToken> tokens;
    while (const auto token = tokenizer.next()) {
        if (token->kind != CssKind::white_space && token->kind != CssKind::comment) tokens.push_back(*token);
    }
    auto text = [&](std::size_t i) { return tokens[i].range.in(css); };
    auto is_url_function = [&](std::size_t i) {
        if (tokens[i].kind != CssKind::function) return false;
        std::string_view name = text(i);
        name.remove_suffix(1);  // the `(`
        return same_ignoring_ascii_case(css_decoded(name), "url");
    };
    // The URL of a url token, or of `url(` and the string after it.
    auto url_at = [&](std::size_t i) -> std::optional<std::string> {
        if (tokens[i].kind == CssKind::url) return url_value(text(i));
        // The closing `)` is not asked for, so a function left open at the end of the text still
        // gives its URL.
        if (is_url_function(i) && i + 1 < tokens.size() && tokens[i + 1].kind == CssKind::string) {
            return string_value(text(i + 1));
        }
        return std::nullopt;
    };
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        // An import loads a whole sheet, so its URL needs no `#`, unlike the other urls handled
        // below. In an attribute's value `@import` means nothing, and the flag keeps it from being
        // looked at.
        if (style_sheet && tokens[i].kind == CssKind::at_keyword &&
            same_ignoring_ascii_case(css_decoded(text(i).substr(1)), "import") && i + 1 < tokens.size()) {
            std::optional<std::string> sheet =
                tokens[i + 1].kind == CssKind::string ? std::optional(string_value(text(i + 1))) : url_at(i + 1);
            if (sheet) {
                if (auto url = data_url(*sheet)) out.push_back({Loaded::style_sheet, std::move(*url), element});
            }
            continue;
        }
        // The string behind a `url(` is visited on the next pass too, but adds nothing, since
        // url_at gives none for a string token by itself.
        if (const auto value = url_at(i)) {
            if (auto url = document_url(*value)) out.push_back({Loaded::document, std::move(*url), element});
        }
    }
}

// References come out in a fixed order: instructions first, then elements by id, and for each
// element its attributes before its style text. The same URL used twice is listed twice.
std::vector<DataReference> data_references(const xml::Document& document,
                                           const std::function<bool(std::size_t)>& left_out) {
    std::vector<DataReference> out;
    // An empty `left_out` leaves nothing out; otherwise it is asked with the offset where an
    // instruction or element starts.
    auto skipped = [&](std::size_t offset) { return left_out && left_out(offset); };

    for (std::size_t i = 0; i < document.instructions().size(); ++i) {
        const xml::Instruction& instruction = document.instructions()[i];
        if (instruction.target != "xml-stylesheet" || skipped(instruction.range.start)) continue;
        if (const auto href = pseudo_attribute(instruction.data, "href")) {
            if (auto url = data_url(*href)) {
                // An instruction belongs to no element, so the reference carries no_node and the
                // instruction's index instead.
                out.push_back({Loaded::style_sheet, std::move(*url), xml::no_node, i});
            }
        }
    }

    for (xml::NodeId id = 0; id < document.size(); ++id) {
        const xml::Node& node = document.node(id);
        if (!node.is_element()) continue;
        if (skipped(node.range.start)) {
            // Relies on a subtree having consecutive ids. The loop's own step then lands on the
            // first node behind it: with subtree_end 9, id becomes 8 and then 9.
            id = node.subtree_end - 1;
            continue;
        }
        const bool image = is_svg_element(node, "image");
        const bool fe_image = is_svg_element(node, "feImage");
        const bool include =
            node.namespace_uri == xinclude_namespace && node.local_name == "include";
        for (const xml::Attribute& attribute : node.attributes) {
            const bool plain = attribute.namespace_uri.empty();
            // Both spellings count, so an element that carries a plain and an xlink href gives a
            // reference for each.
            const bool href = (plain && attribute.local_name == "href") ||
                              (attribute.namespace_uri == xml::xlink_namespace && attribute.local_name == "href");
            const bool source = href || ((image || fe_image) && plain && attribute.local_name == "path");
            if (include) {
                // Only `parse="text"` is passed over, as it includes no XML; a missing or
                // different value is treated as XML.
                if (plain && attribute.local_name == "href" && node.attribute_value("parse") != "text") {
                    if (auto url = data_url(attribute.value)) {
                        out.push_back({Loaded::included_xml, std::move(*url), id});
                    }
                }
            } else if (source && (image || (fe_image && !names_element(attribute.value)))) {
                // An image's href with `#` loads nothing: data URLs take no fragment.
                if (auto url = data_url(attribute.value)) out.push_back({Loaded::image, std::move(*url), id});
            } else if (source) {
                // Reached by other elements' hrefs and by a feImage that names an element. These
                // need a URL before the `#`, so `href="#a"` adds nothing.
                if (auto url = document_url(attribute.value)) out.push_back({Loaded::document, std::move(*url), id});
            }
            // A url token or function cannot do without a `(`, so most attributes are spared the
            // tokenizer. Every attribute is looked at, whatever its name.
            if (attribute.value.find('(') != std::string::npos) {
                css_data_references(attribute.value, false, id, out);
            }
        }
        if (is_svg_element(node, "style")) {
            // Text children are joined before they are cut into tokens, because a token may begin
            // in one and end in the next, with another node such as a comment between them.
            std::string sheet;
            for (const xml::NodeId child : node.children) {
                if (document.node(child).is_text()) sheet += document.node(child).text;
            }
            css_data_references(sheet, true, id, out);
        }
    }
    return out;
}

}  // namespace horavelle_core::svg::raster::detail
