// Reading the declarations of a style attribute and the references in values.

#include "style.hpp"

#include "internal.hpp"

#include <algorithm>

namespace horavelle_core::svg::raster::detail {

namespace xml = horavelle_platform::xml;

namespace {

constexpr std::string_view SPACE = " \t\r\n\f";

bool is_space(char c) { return SPACE.find(c) != std::string_view::npos; }

// `range` of `text` without the white space and comments at either end.
xml::ByteRange trimmed(std::string_view text, xml::ByteRange range) {
    while (range.start < range.end) {
        if (is_space(text[range.start])) {
            ++range.start;
        } else if (text.substr(range.start, 2) == "/*") {
            const auto close = text.find("*/", range.start + 2);
            range.start = close == std::string_view::npos || close + 2 > range.end ? range.end : close + 2;
        } else {
            break;
        }
    }
    while (range.end > range.start) {
        if (is_space(text[range.end - 1])) {
            --range.end;
        } else if (range.end - range.start >= 4 && text.substr(range.end - 2, 2) == "*/") {
            const auto open = text.rfind("/*", range.end - 3);
            if (open == std::string_view::npos || open < range.start) break;
            range.end = open;
        } else {
            break;
        }
    }
    return range;
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

// A property name with its CSS escapes decoded: a backslash and up to six
// hexadecimal digits (and one white space after them) stand for that code
// point, a backslash and any other character for that character.
std::string decoded(std::string_view name) {
    std::string out;
    for (std::size_t at = 0; at < name.size();) {
        if (name[at] != '\\' || at + 1 == name.size()) {
            out += name[at++];
            continue;
        }
        ++at;
        std::size_t digits = 0;
        while (digits < 6 && at + digits < name.size() && is_hex(name[at + digits])) ++digits;
        if (digits == 0) {
            out += name[at++];
            continue;
        }
        char32_t code = 0;
        for (std::size_t i = 0; i < digits; ++i) {
            const char c = name[at + i];
            code = code * 16 + char32_t(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        }
        at += digits;
        if (at < name.size() && is_space(name[at])) ++at;
        // No property name holds anything but ASCII: any other character
        // only has to stay unlike every name.
        out += code > 0 && code < 0x80 ? char(code) : '\x80';
    }
    return out;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return (x | 0x20) == (y | 0x20); });
}

}  // namespace

std::vector<Declaration> style_declarations(std::string_view style) {
    std::vector<Declaration> declarations;
    const std::size_t size = style.size();
    std::size_t at = 0;
    while (at < size) {
        const std::size_t start = at;
        std::size_t colon = std::string_view::npos;
        int depth = 0;
        while (at < size) {
            const char c = style[at];
            if (c == '\\') {
                at = std::min(at + 2, size);
                continue;
            }
            if (c == '/' && style.substr(at, 2) == "/*") {
                const auto close = style.find("*/", at + 2);
                at = close == std::string_view::npos ? size : close + 2;
                continue;
            }
            if (c == '"' || c == '\'') {
                std::size_t k = at + 1;
                while (k < size && style[k] != c) k += style[k] == '\\' ? 2 : 1;
                at = std::min(k + 1, size);
                continue;
            }
            if (c == '(' || c == '[' || c == '{') {
                ++depth;
            } else if ((c == ')' || c == ']' || c == '}') && depth > 0) {
                --depth;
            } else if (depth == 0 && c == ';') {
                break;
            } else if (depth == 0 && c == ':' && colon == std::string_view::npos) {
                colon = at;
            }
            ++at;
        }
        const std::size_t end = at;
        ++at;  // past the ';'
        if (colon == std::string_view::npos) continue;
        const xml::ByteRange name = trimmed(style, {start, colon});
        xml::ByteRange value = trimmed(style, {colon + 1, end});
        if (name.empty()) continue;
        Declaration declaration{decoded(name.in(style)), {}, false, {name.start, value.end}};
        constexpr std::string_view IMPORTANT = "important";
        if (value.size() >= IMPORTANT.size() &&
            same_ignoring_case(style.substr(value.end - IMPORTANT.size(), IMPORTANT.size()), IMPORTANT)) {
            const xml::ByteRange before = trimmed(style, {value.start, value.end - IMPORTANT.size()});
            if (!before.empty() && style[before.end - 1] == '!') {
                declaration.important = true;
                value = trimmed(style, {before.start, before.end - 1});
            }
        }
        declaration.value = value.in(style);
        declarations.push_back(declaration);
    }
    return declarations;
}

std::optional<std::string_view> declared_value(std::string_view style, std::string_view property) {
    std::optional<std::string_view> value;
    bool important = false;
    for (const Declaration& declaration : style_declarations(style)) {
        if (declaration.name != property || (important && !declaration.important)) continue;
        value = declaration.value;
        important = declaration.important;
    }
    return value;
}

std::vector<std::string_view> url_ids(std::string_view value) {
    std::vector<std::string_view> ids;
    for (auto at = value.find("url("); at != std::string_view::npos; at = value.find("url(", at + 4)) {
        const auto close = value.find(')', at);
        if (close == std::string_view::npos) break;
        std::string_view inside = trim(value.substr(at + 4, close - at - 4));
        if (inside.size() >= 2 && (inside.front() == '"' || inside.front() == '\'') && inside.back() == inside.front()) {
            inside = inside.substr(1, inside.size() - 2);
        }
        const auto hash = inside.find('#');
        if (hash == std::string_view::npos) continue;
        ids.push_back(trim(inside.substr(hash + 1)));
    }
    return ids;
}

}  // namespace horavelle_core::svg::raster::detail
