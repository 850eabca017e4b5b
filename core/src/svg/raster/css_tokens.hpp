#pragma once
// Style text cut into CSS tokens as librsvg's CSS parser cuts it. Tokens are
// read forward only: a comment, string or url runs from its start to its own
// end, or to the end of the text when it is left open, and a backslash escapes
// what follows it wherever it is not inside a comment.

#include "horavelle_platform/xml.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace horavelle_core::svg::raster::detail {

enum class CssKind : unsigned char {
    white_space,
    comment,
    ident,
    function,  // a name and `(`: opens a block that `)` closes
    at_keyword,
    hash,
    string,
    url,
    number,
    percentage,
    dimension,
    delim,  // any other single character
    colon,
    semicolon,
    comma,
    open_paren,
    close_paren,
    open_square,
    close_square,
    open_curly,
    close_curly,
    // Tokens that no property's value takes: a string broken by a line end, a
    // url with a space, quote or parenthesis inside it, `<!--` and `-->`.
    bad_string,
    bad_url,
    cdo,
    cdc,
};

struct CssToken {
    CssKind kind;
    horavelle_platform::xml::ByteRange range;
};

class CssTokenizer {
public:
    explicit CssTokenizer(std::string_view text) : text_(text) {}

    // The next token, none at the end of the text.
    std::optional<CssToken> next();

    // What ends the last token where the end of the text cut it short: `*/`
    // for a comment, the quote for a string (after a line feed when the
    // string ends in a backslash, which a line feed continues harmlessly), `)`
    // for a url, and `0 ` for an escape that has no character yet (`\0 ` is
    // U+FFFD, as a backslash at the end is). Empty when the token ended on
    // its own.
    std::string_view cut() const { return cut_; }

private:
    int peek(std::size_t offset = 0) const;
    bool starts_escape(std::size_t offset) const;
    bool starts_ident(std::size_t offset) const;
    void skip_newline();
    bool escape();
    bool name();
    CssKind ident_like();
    CssKind string(char quote);
    CssKind url();
    CssKind bad_url();
    CssKind numeric();

    std::string_view text_;
    std::size_t at_ = 0;
    std::string_view cut_;
};

// The blocks open at a point of the tokens. A closing bracket ends the
// innermost block only, and only when it is that block's own: `(]` leaves the
// parenthesis open.
class CssBlocks {
public:
    // Opens a block for an opening token, closes the innermost for its
    // closer. False for a closing bracket that closes nothing: it stays a
    // token of its own.
    bool take(CssKind kind);
    std::size_t depth() const { return closers_.size(); }
    // The closers of the open blocks, innermost first.
    std::string closers() const { return {closers_.rbegin(), closers_.rend()}; }

private:
    std::string closers_;
};

// The name that an ident-like token's text stands for, its escapes decoded: a
// backslash and up to six hexadecimal digits (and one white space after them)
// stand for that code point, a backslash and any other character for that
// character, a backslash at the end for U+FFFD.
std::string css_decoded(std::string_view name);

// The size of the number that a numeric token starts with (its sign left
// out; infinity past the range of a double), and in `rest` the text after it:
// its unit, `%` or nothing.
double css_number(std::string_view token, std::string_view& rest);

// Whether two names are the same, ASCII letters in either case.
bool same_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace horavelle_core::svg::raster::detail
