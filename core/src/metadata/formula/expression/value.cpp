// Kind names and the written forms of values.

#include <fmt/format.h>

#include "horavelle_core/metadata/formula/expression.hpp"
#include "metadata/formula/expression/float_text.hpp"
#include "metadata/formula/expression/utf8.hpp"

namespace horavelle_core::metadata::formula::expression {
namespace {

// Writes the text between double quotes, escaped so that quotes, backslashes and control
// characters inside it stay visible and cannot be taken for the closing quote. It appends to
// `out`, which lets the nested debug form build one string without temporaries.
void append_quoted(std::string& out, std::string_view text) {
    out += '"';
    std::size_t position = 0;
    while (position < text.size()) {
        const auto decoded = detail::decode_utf8(text, position);
        if (!decoded) {
            // Values hold valid UTF-8; a stray byte is shown by its code rather than copied.
            out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[position]));
            // Moving on by a single byte lets decoding pick up again at the next well-formed
            // character.
            ++position;
            continue;
        }
        const char32_t code = decoded->code;
        switch (code) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default:
                if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
                    out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(code));
                } else {
                    // Copies the original bytes of the character, so nothing has to be encoded
                    // again.
                    out.append(text, position, decoded->length);
                }
        }
        position += decoded->length;
    }
    out += '"';
}

// Tuples nest no deeper than the formula that made them, which the tree builder bounds.
void append_debug(std::string& out, const Value& value) {
    // Each case dereferences the accessor of its own type without a check, so the case label and
    // the accessor must stay paired when a type is added.
    switch (value.type()) {
        case ValueType::String:
            out += "String(";
            append_quoted(out, *value.if_string());
            out += ')';
            break;
        case ValueType::Float:
            out += "Float(";
            out += detail::float_debug_text(*value.if_float());
            out += ')';
            break;
        case ValueType::Int:
            out += fmt::format("Int({})", *value.if_int());
            break;
        case ValueType::Boolean:
            out += *value.if_boolean() ? "Boolean(true)" : "Boolean(false)";
            break;
        case ValueType::Tuple: {
            out += "Tuple([";
            bool first = true;
            // Items are written by recursion into the same string: a tuple of 1 and "a" gives
            // Tuple([Int(1), String("a")]), and an empty one gives Tuple([]).
            for (const Value& item : *value.if_tuple()) {
                if (!first) out += ", ";
                first = false;
                append_debug(out, item);
            }
            out += "])";
            break;
        }
        case ValueType::Empty:
            out += "Empty";
            break;
    }
}

// The shorter form, without type names. Strings get quotes here too, but their content is copied
// unescaped, so a quote or line break inside appears as it is, unlike in the debug form.
void append_display(std::string& out, const Value& value) {
    switch (value.type()) {
        case ValueType::String:
            out += '"';
            out += *value.if_string();
            out += '"';
            break;
        case ValueType::Float:
            out += detail::float_display_text(*value.if_float());
            break;
        case ValueType::Int:
            out += fmt::format("{}", *value.if_int());
            break;
        case ValueType::Boolean:
            out += *value.if_boolean() ? "true" : "false";
            break;
        case ValueType::Tuple: {
            out += '(';
            bool first = true;
            // A tuple of one item has no trailing comma, so it reads (1), and an empty tuple reads
            // (), the same as the Empty value.
            for (const Value& item : *value.if_tuple()) {
                if (!first) out += ", ";
                first = false;
                append_display(out, item);
            }
            out += ')';
            break;
        }
        case ValueType::Empty:
            out += "()";
            break;
    }
}

}  // namespace

// Capitalised names, spelled like those the debug form puts before its brackets.
std::string_view type_name(ValueType type) {
    switch (type) {
        case ValueType::String: return "String";
        case ValueType::Float: return "Float";
        case ValueType::Int: return "Int";
        case ValueType::Boolean: return "Boolean";
        case ValueType::Tuple: return "Tuple";
        case ValueType::Empty: return "Empty";
    }
    // Reached only when `type` holds a number outside the enumerators; the switch has no default,
    // so compilers can warn about a kind that was left out.
    return "Empty";
}

// The same kinds in lower case; a new kind needs an entry in both functions.
std::string_view typeof_name(ValueType type) {
    switch (type) {
        case ValueType::String: return "string";
        case ValueType::Float: return "float";
        case ValueType::Int: return "int";
        case ValueType::Boolean: return "boolean";
        case ValueType::Tuple: return "tuple";
        case ValueType::Empty: return "empty";
    }
    return "empty";
}

std::string quoted(std::string_view text) {
    std::string out;
    // Room for the text and its two quotes; escapes make the result longer, and the string then
    // grows by itself.
    out.reserve(text.size() + 2);
    append_quoted(out, text);
    return out;
}

std::string Value::debug_string() const {
    std::string out;
    append_debug(out, *this);
    return out;
}

std::string Value::display_string() const {
    std::string out;
    append_display(out, *this);
    return out;
}

}  // namespace horavelle_core::metadata::formula::expression
