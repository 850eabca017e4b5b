#pragma once
// UTF-8 decoding and the Unicode white-space set, as the tokenizer and the
// text functions need them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace horavelle_core::metadata::formula::expression::detail {

struct DecodedChar {
    char32_t code;
    std::size_t length;  // bytes
};

// The character starting at `position`, or none when the bytes there are no
// well-formed UTF-8 (overlong forms, surrogates and values past U+10FFFF included).
std::optional<DecodedChar> decode_utf8(std::string_view text, std::size_t position);

bool is_valid_utf8(std::string_view text);

// Whether `position` is the first byte of a character (or the text's end).
bool is_char_boundary(std::string_view text, std::size_t position);

// The Unicode White_Space property.
bool is_white_space(char32_t code);

// `text` without white space at both ends; `text` must be valid UTF-8.
std::string_view trim_white_space(std::string_view text);

}  // namespace horavelle_core::metadata::formula::expression::detail
