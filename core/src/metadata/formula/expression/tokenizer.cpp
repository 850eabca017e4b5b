/*
 * Turns formula text into a flat list of tokens in one pass from left to right. The run loop looks
 * at the character at position_ and either skips white space and comments itself or calls
 * read_string, read_operator or read_literal, which move position_ past what they took. The first
 * error ends the pass and replaces the whole list. Name and string tokens are views, so the
 * formula text must outlive them.
 */
#include "metadata/formula/expression/tokenizer.hpp"

#include <string>

#include "metadata/formula/expression/literal.hpp"
#include "metadata/formula/expression/messages.hpp"
#include "metadata/formula/expression/utf8.hpp"

namespace horavelle_core::metadata::formula::expression::detail {
namespace {

// These characters also end a name or number. The dot is not among them, so '1.5' and 'a.b' each
// stay in one run.
bool is_operator_char(char32_t c) {
    switch (c) {
        case '+': case '-': case '*': case '/': case '%': case '^': case '(': case ')':
        case ',': case ';': case '=': case '!': case '<': case '>': case '&': case '|':
            return true;
        default:
            return false;
    }
}

class Tokenizer {
public:
    explicit Tokenizer(std::string_view text) : text_(text) {}

    Result<std::vector<Token>> run() {
        // Must come first: the rest of the class dereferences the result of decode_utf8 without
        // testing it.
        if (!is_valid_utf8(text_)) return std::unexpected(invalid_utf8());
        std::vector<Token> tokens;
        // Each branch that does not return moves position_ on by at least one character, which is
        // what ends the loop.
        while (position_ < text_.size()) {
            const DecodedChar c = *decode_utf8(text_, position_);
            if (is_white_space(c.code)) {
                position_ += c.length;
            } else if (c.code == '"') {
                auto token = read_string();
                if (!token) return std::unexpected(std::move(token.error()));
                tokens.push_back(*token);
            } else if (c.code == '/' && next_is(position_ + 1, '/')) {
                // Comments are tested before operators because '/' is an operator character too.
                // Without a line break the comment reaches to the end of the text.
                const auto end = text_.find('\n', position_ + 2);
                position_ = end == std::string_view::npos ? text_.size() : end + 1;
            } else if (c.code == '/' && next_is(position_ + 1, '*')) {
                const auto end = text_.find("*/", position_ + 2);
                if (end == std::string_view::npos) return std::unexpected(unmatched_inline_comment());
                position_ = end + 2;
            } else if (is_operator_char(c.code)) {
                auto kind = read_operator();
                if (!kind) return std::unexpected(std::move(kind.error()));
                tokens.push_back(Token{.kind = *kind});
            } else {
                tokens.push_back(read_literal());
            }
        }
        return tokens;
    }

private:
    // Comparing one byte is enough for an ASCII character, since such bytes do not occur inside a
    // longer UTF-8 sequence.
    bool next_is(std::size_t at, char c) const { return at < text_.size() && text_[at] == c; }

    // The end of the run of literal characters that starts at `start`.
    std::size_t run_end(std::size_t start) const {
        // The result equals start when the first character already ends a run; read_literal uses
        // this to see that nothing follows a sign.
        std::size_t end = start;
        while (end < text_.size()) {
            const DecodedChar c = *decode_utf8(text_, end);
            if (is_white_space(c.code) || is_operator_char(c.code) || c.code == '"') break;
            end += c.length;
        }
        return end;
    }

    // Finds the closing quote and checks the escapes, but leaves them in the text and only sets
    // the flag; the tree builder removes them. position_ moves only on success.
    Result<Token> read_string() {
        const std::size_t start = position_ + 1;
        std::size_t at = start;
        bool escaped = false;
        while (at < text_.size()) {
            const char c = text_[at];
            if (c == '"') {
                position_ = at + 1;
                return Token{.kind = TokenKind::String, .text = text_.substr(start, at - start), .escaped = escaped};
            }
            if (c == '\\') {
                if (at + 1 >= text_.size()) return std::unexpected(illegal_escape_sequence("\\"));
                const char next = text_[at + 1];
                if (next != '"' && next != '\\') {
                    // Takes the whole character after the backslash, not just its first byte, so
                    // that the message does not cut a UTF-8 sequence in two.
                    const std::size_t length = decode_utf8(text_, at + 1)->length;
                    return std::unexpected(illegal_escape_sequence(text_.substr(at, 1 + length)));
                }
                escaped = true;
                // Skips the escaped character as well, so that an escaped quote does not end the
                // literal.
                at += 2;
                continue;
            }
            ++at;
        }
        return std::unexpected(unmatched_double_quote());
    }

    // What the tokenizer shows of the text after a lone '&' or '|'.
    std::string following_part(std::size_t at) const {
        // Needs a position inside the text at the start of a character; the caller has checked the
        // end and stepped over a one-byte '&' or '|'.
        const DecodedChar c = *decode_utf8(text_, at);
        if (is_white_space(c.code)) return " ";
        if (is_operator_char(c.code) || c.code == '"') return std::string(text_.substr(at, c.length));
        return std::string(text_.substr(at, run_end(at) - at));
    }

    Result<TokenKind> read_operator() {
        const char c = text_[position_];
        const bool then_equals = next_is(position_ + 1, '=');
        auto take = [&](std::size_t length, TokenKind kind) {
            position_ += length;
            return kind;
        };
        // Prefers the two-character form: '<=' is one token, while '< =' is two.
        auto with_assign = [&](TokenKind plain, TokenKind assign) {
            return then_equals ? take(2, assign) : take(1, plain);
        };
        switch (c) {
            case '+': return with_assign(TokenKind::Plus, TokenKind::PlusAssign);
            case '-': return with_assign(TokenKind::Minus, TokenKind::MinusAssign);
            case '*': return with_assign(TokenKind::Star, TokenKind::StarAssign);
            case '/': return with_assign(TokenKind::Slash, TokenKind::SlashAssign);
            case '%': return with_assign(TokenKind::Percent, TokenKind::PercentAssign);
            case '^': return with_assign(TokenKind::Hat, TokenKind::HatAssign);
            // Here the longer form is the comparison: '=' assigns and '==' compares.
            case '=': return with_assign(TokenKind::Assign, TokenKind::Equal);
            case '!': return with_assign(TokenKind::Not, TokenKind::NotEqual);
            case '<': return with_assign(TokenKind::Less, TokenKind::LessEqual);
            case '>': return with_assign(TokenKind::Greater, TokenKind::GreaterEqual);
            case '(': return take(1, TokenKind::LeftParen);
            case ')': return take(1, TokenKind::RightParen);
            case ',': return take(1, TokenKind::Comma);
            case ';': return take(1, TokenKind::Semicolon);
            case '&':
            case '|': {
                const std::string_view lone = text_.substr(position_, 1);
                // Has to precede the look at the next character, which would otherwise read past
                // the end.
                if (position_ + 1 >= text_.size()) return std::unexpected(partial_token_at_end(lone));
                if (text_[position_ + 1] != c) {
                    return std::unexpected(partial_token_followed_by(lone, following_part(position_ + 1)));
                }
                const bool is_and = c == '&';
                // Tries the three-character '&&=' or '||=' before settling for two.
                if (next_is(position_ + 2, '=')) return take(3, is_and ? TokenKind::AndAssign : TokenKind::OrAssign);
                return take(2, is_and ? TokenKind::And : TokenKind::Or);
            }
            default: break;
        }
        // The cases cover each character is_operator_char accepts, so this is only a fallback.
        return std::unexpected(partial_token_at_end(text_.substr(position_, 1)));
    }

    // Tries the narrowest reading first: whole number, float, boolean, then name. '12' is
    // therefore an Int, '1.5' a Float, and 'inf' or 'nan' a Float that can never be a variable. It
    // cannot fail, so a run such as '1x' becomes a Name.
    Token read_literal() {
        const std::size_t start = position_;
        const std::size_t end = run_end(start);
        const std::string_view run = text_.substr(start, end - start);
        position_ = end;
        if (auto whole = read_whole_number(run)) return Token{.kind = TokenKind::Int, .integer = *whole};
        if (auto number = read_float(run)) return Token{.kind = TokenKind::Float, .number = *number};
        if (run == "true" || run == "false") return Token{.kind = TokenKind::Boolean, .truth = run == "true"};
        // An exponent with a sign, which the operator character split off: 1e-3.
        if (end + 1 < text_.size() && (text_[end] == '+' || text_[end] == '-')) {
            // For '1e-3' the first run is '1e' and the second '3'; the joined '1e-3' reads as a
            // float. For 'a-3' the joined text is no number, so 'a' stays a name and the minus is
            // read next.
            const std::size_t second_end = run_end(end + 1);
            // False when white space, an operator or a quote directly follows the sign, so '1e -
            // 3' is not joined.
            if (second_end > end + 1) {
                if (auto number = read_float(text_.substr(start, second_end - start))) {
                    position_ = second_end;
                    return Token{.kind = TokenKind::Float, .number = *number};
                }
            }
        }
        return Token{.kind = TokenKind::Name, .text = run};
    }

    std::string_view text_;
    // A byte offset that rests on the start of a character between tokens.
    std::size_t position_ = 0;
};

}  // namespace

// Relies on the order of TokenKind: the assignment kinds must stay together, from Assign to
// OrAssign.
bool is_assignment(TokenKind kind) { return kind >= TokenKind::Assign && kind <= TokenKind::OrAssign; }

// Also depends on the enum order. Name stands just before Float and is thereby excluded.
bool is_literal(TokenKind kind) { return kind >= TokenKind::Float && kind <= TokenKind::String; }

Result<std::vector<Token>> tokenize(std::string_view text) { return Tokenizer(text).run(); }

}  // namespace horavelle_core::metadata::formula::expression::detail
