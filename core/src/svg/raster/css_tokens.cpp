// Cutting style text into CSS tokens, byte by byte: every byte outside ASCII
// belongs to a name, so a character of several bytes needs no decoding here.

#include "css_tokens.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace horavelle_core::svg::raster::detail {

namespace {

// Outside the 0 to 255 that peek() gives for a byte. Every is_ test below is false for it, so
// loops that skip spaces, digits or name characters stop at the end of the text without a check of
// their own.
constexpr int END = -1;

bool is_newline(int c) { return c == '\n' || c == '\r' || c == '\f'; }
bool is_space(int c) { return c == ' ' || c == '\t' || is_newline(c); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_hex(int c) { return is_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
// Holds only for what is_hex accepts; setting bit 0x20 folds the case, so `B` becomes `b` and
// gives 11.
int hex_value(int c) { return is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
// Takes bytes as unsigned values: a negative char would miss the `>= 0x80` test. A zero byte is
// part of a name too, and css_decoded turns it into U+FFFD.
bool is_name_start(int c) { return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '_' || c == 0 || c >= 0x80; }
bool is_name(int c) { return is_name_start(c) || is_digit(c) || c == '-'; }
bool is_non_printable(int c) { return (c >= 0x01 && c <= 0x08) || c == 0x0b || (c >= 0x0e && c <= 0x1f) || c == 0x7f; }

void append_utf8(std::string& out, char32_t code) {
    // What no UTF-8 sequence may encode, and zero, becomes U+FFFD. That one takes the three-byte
    // branch: EF BF BD.
    if (code == 0 || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff) code = 0xfffd;
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xc0 | (code >> 6));
        out += char(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += char(0xe0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3f));
        out += char(0x80 | (code & 0x3f));
    } else {
        out += char(0xf0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3f));
        out += char(0x80 | ((code >> 6) & 0x3f));
        out += char(0x80 | (code & 0x3f));
    }
}

}  // namespace

int CssTokenizer::peek(std::size_t offset) const {
    // The cast matters: where char is signed, a byte 0xff would otherwise read as -1, which is
    // END.
    return at_ + offset < text_.size() ? static_cast<unsigned char>(text_[at_ + offset]) : END;
}

// A backslash that escapes: one not followed by a line end (one at the end
// of the text escapes nothing yet, and stands for U+FFFD).
bool CssTokenizer::starts_escape(std::size_t offset) const {
    return peek(offset) == '\\' && !is_newline(peek(offset + 1));
}

bool CssTokenizer::starts_ident(std::size_t offset) const {
    const int c = peek(offset);
    if (c == '-') {
        // librsvg's parser takes `-\` as the start of a name even before a
        // line end, where the backslash then ends the name `-`.
        const int second = peek(offset + 1);
        // So `-a` and `--` start a name, while `-` before a space or at the end of the text does
        // not.
        return second != END && (is_name_start(second) || second == '-' || second == '\\');
    }
    return c != END && (is_name_start(c) || starts_escape(offset));
}

// Expects to stand on a line end; `\r\n` is passed as one.
void CssTokenizer::skip_newline() { at_ += peek() == '\r' && peek(1) == '\n' ? 2 : 1; }

// Past the backslash of an escape: the escaped character, or up to six
// hexadecimal digits and one white space after them. False when the text
// ends before the escape has a character.
bool CssTokenizer::escape() {
    if (peek() == END) return false;
    if (!is_hex(peek())) {
        ++at_;
        return true;
    }
    // In `\41 B` the digits are 4 and 1, the space belongs to the escape and `B` is the name's
    // next character. In `\0000411` the seventh digit is already a character of its own.
    for (int digits = 0; digits < 6 && is_hex(peek()); ++digits) ++at_;
    if (peek() == ' ' || peek() == '\t') {
        ++at_;
    } else if (is_newline(peek())) {
        skip_newline();
    }
    return true;
}

// The characters of a name from here on. False when it ends in an escape
// that the end of the text cut short.
bool CssTokenizer::name() {
    // The first character is not held to the stricter rule for starting a name. Callers test that
    // with starts_ident where it matters; a hash does not, so `#1a` is one token.
    while (peek() != END) {
        if (is_name(peek())) {
            ++at_;
        } else if (starts_escape(0)) {
            ++at_;
            if (!escape()) return false;
        } else {
            break;
        }
    }
    return true;
}

CssKind CssTokenizer::ident_like() {
    const std::size_t start = at_;
    if (!name()) {
        // With this added, `ab\` reads `ab\0 `, a finished name. No `(` can follow, as the text
        // has ended.
        cut_ = "0 ";
        return CssKind::ident;
    }
    if (peek() != '(') return CssKind::ident;
    // Compared with escapes decoded, so `u\72l(` starts a url as well.
    const bool is_url = same_ignoring_ascii_case(css_decoded(text_.substr(start, at_ - start)), "url");
    ++at_;
    return is_url ? url() : CssKind::function;
}

CssKind CssTokenizer::string(char quote) {
    ++at_;
    while (true) {
        const int c = peek();
        if (c == END) {
            // cut_ is a view and must only ever point at string literals, which outlive the
            // tokenizer.
            cut_ = quote == '"' ? std::string_view("\"") : std::string_view("'");
            return CssKind::string;
        }
        if (c == quote) {
            ++at_;
            return CssKind::string;
        }
        // The position stays on the line end, which becomes part of the next token, white space.
        if (is_newline(c)) return CssKind::bad_string;  // the line end is not the string's
        ++at_;
        if (c != '\\') continue;
        if (peek() == END) {
            // A quote alone would be escaped by the trailing backslash. The line feed uses the
            // backslash up as a continued line, and the quote then closes the string.
            cut_ = quote == '"' ? std::string_view("\n\"") : std::string_view("\n'");
            return CssKind::string;
        }
        if (is_newline(peek())) {
            skip_newline();  // a line continued
        } else {
            // Cannot fail: the end of the text was ruled out above.
            escape();
        }
    }
}

// Past `url(`: a url written without quotes is one token up to its `)`;
// with quotes, `url(` is a function and its string a token of its own.
CssKind CssTokenizer::url() {
    // Looks ahead without moving at_: when a quote follows, the function token has to end right
    // after its `(`, and the white space and the string are left for later calls.
    std::size_t first = at_;
    while (first < text_.size() && is_space(static_cast<unsigned char>(text_[first]))) ++first;
    if (first < text_.size() && (text_[first] == '"' || text_[first] == '\'')) return CssKind::function;
    at_ = first;
    while (true) {
        const int c = peek();
        if (c == END) {
            cut_ = ")";
            return CssKind::url;
        }
        ++at_;
        if (c == ')') return CssKind::url;
        if (is_space(c)) {
            while (is_space(peek())) ++at_;
            if (peek() == END) {
                cut_ = ")";
                return CssKind::url;
            }
            if (peek() == ')') {
                ++at_;
                return CssKind::url;
            }
            ++at_;
            return bad_url();
        }
        if (c == '"' || c == '\'' || c == '(' || is_non_printable(c)) return bad_url();
        if (c == '\\') {
            // The backslash has been passed already, so peek() is the character it would escape.
            if (is_newline(peek())) return bad_url();
            if (!escape()) {
                // `0 ` finishes the escape and `)` closes the url; a `)` alone would itself be
                // taken as the escaped character.
                cut_ = "0 )";
                return CssKind::url;
            }
        }
    }
}

// The rest of a broken url, up to its `)`; a backslash lets a `)` or `\`
// after it pass.
CssKind CssTokenizer::bad_url() {
    while (true) {
        const int c = peek();
        if (c == END) {
            cut_ = ")";
            return CssKind::bad_url;
        }
        ++at_;
        if (c == ')') return CssKind::bad_url;
        if (c == '\\') {
            if (peek() == END) {
                cut_ = " )";  // a space, so that the `)` is not let pass
                return CssKind::bad_url;
            }
            // Other characters need no step here, since the loop passes them anyway. Without it,
            // `\)` would end the url too early.
            if (peek() == ')' || peek() == '\\') ++at_;
        }
    }
}

CssKind CssTokenizer::numeric() {
    // Called only where next() has seen a digit, or a point with a digit after it, behind the
    // optional sign.
    if (peek() == '+' || peek() == '-') ++at_;
    while (is_digit(peek())) ++at_;
    // A point without a digit after it is not part of the number: `1.` is the number `1` and a
    // delim.
    if (peek() == '.' && is_digit(peek(1))) {
        ++at_;
        while (is_digit(peek())) ++at_;
    }
    // The digit decides between exponent and unit: `1e3` is a number, while `1em` and `1e-x` are
    // dimensions with the units `em` and `e-x`.
    if ((peek() == 'e' || peek() == 'E') &&
        (is_digit(peek(1)) || ((peek(1) == '+' || peek(1) == '-') && is_digit(peek(2))))) {
        // Passes the `e` and the sign or first digit after it; the loop takes the remaining
        // digits.
        at_ += 2;
        while (is_digit(peek())) ++at_;
    }
    if (peek() == '%') {
        ++at_;
        return CssKind::percentage;
    }
    if (!starts_ident(0)) return CssKind::number;
    if (!name()) cut_ = "0 ";
    return CssKind::dimension;
}

std::optional<CssToken> CssTokenizer::next() {
    // Reset on each call, so that cut() speaks of the last token only.
    cut_ = {};
    const std::size_t start = at_;
    const int c = peek();
    if (c == END) return std::nullopt;
    auto starts_number = [this](std::size_t offset) {
        return is_digit(peek(offset)) || (peek(offset) == '.' && is_digit(peek(offset + 1)));
    };
    auto single = [this](CssKind kind) {
        ++at_;
        return kind;
    };
    // Stands for a lone `#`, `/`, `<` or `@`, whose branches set no kind. Every branch must move
    // at_ forward, or callers that loop until none is returned would never finish.
    CssKind kind = CssKind::delim;
    switch (c) {
    case ' ': case '\t': case '\n': case '\r': case '\f':
        while (is_space(peek())) ++at_;
        kind = CssKind::white_space;
        break;
    case '"': case '\'':
        kind = string(char(c));
        break;
    case '#':
        ++at_;
        if (is_name(peek()) || starts_escape(0)) {
            if (!name()) cut_ = "0 ";
            kind = CssKind::hash;
        }
        break;
    case '(': kind = single(CssKind::open_paren); break;
    case ')': kind = single(CssKind::close_paren); break;
    case '[': kind = single(CssKind::open_square); break;
    case ']': kind = single(CssKind::close_square); break;
    case '{': kind = single(CssKind::open_curly); break;
    case '}': kind = single(CssKind::close_curly); break;
    case ',': kind = single(CssKind::comma); break;
    case ':': kind = single(CssKind::colon); break;
    case ';': kind = single(CssKind::semicolon); break;
    case '+': case '.':
        kind = starts_number(c == '+' ? 1 : 0) ? numeric() : single(CssKind::delim);
        break;
    case '-':
        // The order counts. `-5` must be tried as a number first, and `-->` before names, because
        // `--` starts a name and would leave the `>` behind as a delim.
        if (starts_number(1)) {
            kind = numeric();
        } else if (text_.substr(at_, 3) == "-->") {
            at_ += 3;
            kind = CssKind::cdc;
        } else {
            kind = starts_ident(0) ? ident_like() : single(CssKind::delim);
        }
        break;
    case '/':
        if (peek(1) == '*') {
            const auto close = text_.find("*/", at_ + 2);
            at_ = close == std::string_view::npos ? text_.size() : close + 2;
            if (close == std::string_view::npos) cut_ = "*/";
            kind = CssKind::comment;
        } else {
            ++at_;
        }
        break;
    case '<':
        if (text_.substr(at_, 4) == "<!--") {
            at_ += 4;
            kind = CssKind::cdo;
        } else {
            ++at_;
        }
        break;
    case '@':
        ++at_;
        if (starts_ident(0)) {
            if (!name()) cut_ = "0 ";
            kind = CssKind::at_keyword;
        }
        break;
    default:
        if (is_digit(c)) {
            kind = numeric();
        } else if (is_name_start(c) || starts_escape(0)) {
            kind = ident_like();
        } else {
            ++at_;  // a backslash before a line end, or any other character
        }
    }
    // A token starts where the one before it ended, so the ranges cover the text without gaps or
    // overlaps.
    return CssToken{kind, {start, at_}};
}

// Keeps the closers still expected as a stack, the innermost last: after `f(` and `[` it holds
// `)]`, and only `]` is accepted next.
bool CssBlocks::take(CssKind kind) {
    char opens = 0, closes = 0;
    switch (kind) {
    // A function token holds its own `(`, so it counts as an opener. A url token has taken its `)`
    // with it and opens nothing.
    case CssKind::function: case CssKind::open_paren: opens = ')'; break;
    case CssKind::open_square: opens = ']'; break;
    case CssKind::open_curly: opens = '}'; break;
    case CssKind::close_paren: closes = ')'; break;
    case CssKind::close_square: closes = ']'; break;
    case CssKind::close_curly: closes = '}'; break;
    default: return true;
    }
    if (opens) {
        closers_ += opens;
        return true;
    }
    // A closer that does not match leaves the stack as it was.
    if (closers_.empty() || closers_.back() != closes) return false;
    closers_.pop_back();
    return true;
}

std::string css_decoded(std::string_view name) {
    std::string out;
    for (std::size_t at = 0; at < name.size();) {
        const char c = name[at++];
        if (c == 0) {
            append_utf8(out, 0xfffd);
            continue;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (at == name.size()) {
            append_utf8(out, 0xfffd);
            break;
        }
        if (!is_hex(static_cast<unsigned char>(name[at]))) {
            // Of a character of several bytes this copies the first; the loop then copies the
            // others as ordinary bytes.
            out += name[at++];
            continue;
        }
        char32_t code = 0;
        for (int digits = 0; digits < 6 && at < name.size() && is_hex(static_cast<unsigned char>(name[at])); ++digits) {
            // Six digits give at most 0xffffff, which fits; append_utf8 replaces what lies past
            // the last code point.
            code = code * 16 + char32_t(hex_value(static_cast<unsigned char>(name[at++])));
        }
        if (at < name.size() && is_space(static_cast<unsigned char>(name[at]))) {
            at += name.substr(at, 2) == "\r\n" ? 2 : 1;
        }
        append_utf8(out, code);
    }
    return out;
}

// Walks the number by the same rules as CssTokenizer::numeric, so the two have to change together.
// For `-.5em` the sign is passed, the digits read are `.5`, the result is 0.5 and `rest` is `em`.
double css_number(std::string_view token, std::string_view& rest) {
    std::size_t at = 0;
    if (at < token.size() && (token[at] == '+' || token[at] == '-')) ++at;
    const std::size_t start = at;
    auto digits = [&] {
        while (at < token.size() && token[at] >= '0' && token[at] <= '9') ++at;
    };
    digits();
    if (at + 1 < token.size() && token[at] == '.' && token[at + 1] >= '0' && token[at + 1] <= '9') {
        ++at;
        digits();
    }
    if (at < token.size() && (token[at] == 'e' || token[at] == 'E')) {
        // Tried on a copy of the position: in `2em` no digit follows the `e`, so `at` stays put
        // and the unit keeps its `e`.
        std::size_t exponent = at + 1;
        if (exponent < token.size() && (token[exponent] == '+' || token[exponent] == '-')) ++exponent;
        if (exponent < token.size() && token[exponent] >= '0' && token[exponent] <= '9') {
            at = exponent;
            digits();
        }
    }
    rest = token.substr(at);
    // from_chars takes no leading '+' and no leading '.': written out again
    // with a zero before the point.
    std::string number = "0";
    number += token.substr(start, at - start);
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc::result_out_of_range) return std::numeric_limits<double>::infinity();
    return std::fabs(value);
}

bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
    // Bytes outside ASCII are compared as they are, and the locale has no say.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; };
    return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace horavelle_core::svg::raster::detail
