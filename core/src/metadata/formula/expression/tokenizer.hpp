#pragma once
// Splits formula text into tokens: operators (longest match first), string
// literals, numbers, booleans and names; white space and comments separate
// tokens and are dropped.

#include <cstdint>
#include <string_view>
#include <vector>

#include "horavelle_core/metadata/formula/expression.hpp"

namespace horavelle_core::metadata::formula::expression::detail {

enum class TokenKind : std::uint8_t {
    Plus, Minus, Star, Slash, Percent, Hat,
    LeftParen, RightParen, Comma, Semicolon,
    Equal, NotEqual, Greater, Less, GreaterEqual, LessEqual,
    And, Or, Not,
    Assign, PlusAssign, MinusAssign, StarAssign, SlashAssign, PercentAssign, HatAssign, AndAssign, OrAssign,
    Name, Float, Int, Boolean, String,
};

struct Token {
    TokenKind kind = TokenKind::Name;
    // Name: the name. String: the literal's text between its quotes, escapes
    // still in place when `escaped` is set. Views into the tokenized text.
    std::string_view text = {};
    bool escaped = false;
    bool truth = false;
    std::int64_t integer = 0;
    double number = 0.0;
};

bool is_assignment(TokenKind kind);
// Int, Float, Boolean or String.
bool is_literal(TokenKind kind);

Result<std::vector<Token>> tokenize(std::string_view text);

}  // namespace horavelle_core::metadata::formula::expression::detail
