// Rewrites the face syntax of a formula into the expression language.

#include "horavelle_core/metadata/formula.hpp"

namespace horavelle_core::metadata::formula {
namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
// The colon belongs to names, so `$a:b` is read as one variable.
bool is_name_char(char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '_' || c == ':'; }

// Gives the index just past the run, or `start` itself when the first character does not belong.
std::size_t run_end(std::string_view text, std::size_t start, bool (*belongs)(char)) {
    std::size_t end = start;
    while (end < text.size() && belongs(text[end])) ++end;
    return end;
}

// The spaces keep an operator apart from its neighbours once the word is replaced. An empty result
// means the word is no operator.
std::string_view operator_for_word(std::string_view word) {
    if (word == "and") return " && ";
    if (word == "or") return " || ";
    if (word == "not") return " ! ";
    if (word == "lt") return " < ";
    if (word == "le") return " <= ";
    if (word == "gt") return " > ";
    if (word == "ge") return " >= ";
    return {};
}

}  // namespace

// Works byte by byte: every character it acts on is ASCII, and the bytes of
// other characters are copied unchanged (any invalid UTF-8 is left for the
// tokenizer to refuse).
std::string translate_formula_text(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    bool in_string = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (in_string) {
            // An escaped pair is copied whole, so \" does not end the string. A backslash that is
            // the last character has no partner and is copied alone below.
            if (c == '\\' && i + 1 < text.size()) {
                out.append(text, i, 2);
                i += 2;
                continue;
            }
            out += c;
            ++i;
            if (c == '"') in_string = false;
        } else if (c == '"') {
            out += c;
            ++i;
            in_string = true;
        } else if (c == '$') {
            // The name is taken without looking for operator words, so `$and` becomes `__and`
            // rather than an operator.
            const std::size_t end = run_end(text, i + 1, is_name_char);
            out += "__";
            out.append(text, i + 1, end - i - 1);
            i = end;
        } else if (is_ascii_letter(c)) {
            // Reading the whole word first keeps `order` from being split at its `or`.
            const std::size_t end = run_end(text, i, is_name_char);
            const std::string_view word = text.substr(i, end - i);
            const std::string_view op = operator_for_word(word);
            out += op.empty() ? word : op;
            i = end;
        } else if (c == '#') {
            const std::size_t end = run_end(text, i + 1, [](char x) { return is_ascii_letter(x) || is_ascii_digit(x); });
            const std::string_view run = text.substr(i, end - i);  // with its '#'
            // Seven characters are the '#' and six more; shorter or longer runs, and those that do
            // not parse, are copied as they stand.
            const auto color = run.size() == 7 ? settings::parse_color(run) : std::nullopt;
            if (color) {
                // The quotes turn the colour into a string literal of the expression language, so
                // it can be compared with a colour option, which is held as text too.
                out += '"';
                out += settings::format_color(*color);
                out += '"';
            } else {
                out += run;
            }
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

}  // namespace horavelle_core::metadata::formula
