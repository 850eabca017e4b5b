// Reading data URLs: the URL parser's clean-up, the data URL processor's
// MIME type and body, forgiving base64.

#include "data_url.hpp"

#include <fmt/format.h>
#include <glib.h>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace horavelle_core::svg::raster::detail {

namespace {

// Takes a data URL apart into a MIME type and bytes, and writes one from such a pair. Decoding
// cleans the URL, splits it at its first comma, takes a base64 ending off the header, parses what
// remains as a MIME type, then percent-decodes the body. Base64 comes last, because its symbols
// may themselves be percent-encoded. Broken base64 fails the whole URL, while a MIME type that
// does not parse only leaves the type unnamed. The helpers keep no state between calls, and the
// views they return point into the caller's text, which has to outlive them.
bool is_ascii_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lower(c);
    return out;
}

// The result is a view into the same characters; text made up only of stripped characters gives an
// empty view.
std::string_view trimmed(std::string_view text, bool (*strip)(char)) {
    while (!text.empty() && strip(text.front())) text.remove_prefix(1);
    while (!text.empty() && strip(text.back())) text.remove_suffix(1);
    return text;
}

// The characters of an HTTP token, which MIME types and parameter names are made of.
bool is_token_char(unsigned char c) {
    // The upper bound also turns away bytes of 0x80 and above, which works only because the
    // parameter is unsigned.
    if (c <= 0x20 || c >= 0x7f) return false;
    switch (c) {
        case '"': case '(': case ')': case ',': case '/': case ':': case ';': case '<': case '=':
        case '>': case '?': case '@': case '[': case '\\': case ']': case '{': case '}':
            return false;
        default: return true;
    }
}

// An empty text passes, so parse_mime tests for emptiness separately.
bool is_token(std::string_view text) {
    for (const char c : text) {
        if (!is_token_char(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

bool is_quoted_string_char(unsigned char c) { return c == '\t' || (c >= 0x20 && c <= 0x7e) || c >= 0x80; }

struct Mime {
    std::string type, subtype;
    // Names are lower case and unique, values keep their case. decode_data_url relies on this when
    // it looks at the count and the first entry only.
    std::vector<std::pair<std::string, std::string>> parameters;
};

// A MIME type as the MIME Sniffing standard parses one; none where it is not one.
std::optional<Mime> parse_mime(std::string_view text) {
    text = trimmed(text, is_ascii_white_space);
    const auto slash = text.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view type = text.substr(0, slash);
    if (type.empty() || !is_token(type)) return std::nullopt;
    std::string_view rest = text.substr(slash + 1);
    const auto semicolon = rest.find(';');
    // Without a semicolon the length is npos, and substr then takes all of the rest.
    std::string_view subtype = rest.substr(0, semicolon);
    while (!subtype.empty() && is_ascii_white_space(subtype.back())) subtype.remove_suffix(1);
    if (subtype.empty() || !is_token(subtype)) return std::nullopt;
    Mime mime{lowered(type), lowered(subtype), {}};
    if (semicolon == std::string_view::npos) return mime;

    // Parameters: `;`-separated name=value pairs, the first of each name
    // kept; a quoted value may hold `;` and backslash escapes.
    std::vector<std::string_view> pieces;
    // The split is made at every semicolon, even one inside quotes; the quoted branch below joins
    // such pieces again. A trailing semicolon gives an empty last piece, which the name test
    // drops.
    for (std::string_view params = rest.substr(semicolon + 1);;) {
        const auto next = params.find(';');
        pieces.push_back(params.substr(0, next));
        if (next == std::string_view::npos) break;
        params.remove_prefix(next + 1);
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::string_view piece = pieces[i];
        while (!piece.empty() && is_ascii_white_space(piece.front())) piece.remove_prefix(1);
        const auto equals = piece.find('=');
        const std::string_view name = piece.substr(0, equals);
        if (name.empty() || !is_token(name)) continue;
        const std::string key = lowered(name);
        bool known = false;
        for (const auto& [existing, value] : mime.parameters) known = known || existing == key;
        // In `a=1;A=2` the second name lowers to `a`, is already known and is passed over. A name
        // without `=` is dropped too.
        if (known || equals == std::string_view::npos) continue;
        std::string_view raw = piece.substr(equals + 1);
        std::string value;
        if (!raw.empty() && raw.front() == '"') {
            raw.remove_prefix(1);
            while (true) {
                bool closed = false;
                for (std::size_t at = 0; at < raw.size(); ++at) {
                    if (raw[at] == '"') {
                        closed = true;
                        break;
                    }
                    if (raw[at] == '\\') {
                        // The character after a backslash is taken as it is, so an escaped quote
                        // does not end the value.
                        value += at + 1 < raw.size() ? raw[++at] : '\\';
                    } else {
                        value += raw[at];
                    }
                }
                // A quote still open here means that the split took a semicolon out of the value,
                // so it is put back and reading goes on in the next piece. Moving `i` keeps the
                // outer loop from reading that piece again as a parameter. `x="a;b"` arrives as
                // `x="a` and `b"` and becomes `a;b`. A quote that is never closed runs to the last
                // piece.
                if (closed || i + 1 >= pieces.size()) break;
                value += ';';
                raw = pieces[++i];
            }
        } else {
            while (!raw.empty() && is_ascii_white_space(raw.back())) raw.remove_suffix(1);
            value = std::string(raw);
        }
        // A value that is empty or holds a control character other than a tab is not recorded, so
        // a later parameter of that name can still count: `a=;a=1` leaves `a` as 1.
        bool valid = !value.empty();
        for (const char c : value) valid = valid && is_quoted_string_char(static_cast<unsigned char>(c));
        if (valid) mime.parameters.emplace_back(key, std::move(value));
    }
    return mime;
}

// The header without a `;base64` ending (`;`, blanks, then "base64" in any
// case), or none where it has no such ending.
std::optional<std::string_view> without_base64_suffix(std::string_view header) {
    constexpr std::string_view suffix = "base64";
    if (header.size() < suffix.size()) return std::nullopt;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (lower(header[header.size() - suffix.size() + i]) != suffix[i]) return std::nullopt;
    }
    // For `image/png; base64` the end starts at 11, steps back over the blank to 10, finds the `;`
    // at index 9 and returns the first 9 characters. A header of `base64` alone has no semicolon
    // before it and is left to be read as a type.
    std::size_t end = header.size() - suffix.size();
    while (end > 0 && header[end - 1] == ' ') --end;
    if (end == 0 || header[end - 1] != ';') return std::nullopt;
    return header.substr(0, end - 1);
}

void percent_encode(unsigned char byte, std::string& out) {
    constexpr std::string_view hex = "0123456789ABCDEF";
    out += '%';
    out += hex[byte >> 4];
    out += hex[byte & 0x0f];
}

// The header's MIME type, as the URL parser leaves it and the data URL
// processor reads it: controls and bytes beyond ASCII percent-encoded (as
// are blanks and quotes after a `?`), a bare parameter list made text/plain.
std::string mime_text(std::string_view header) {
    std::string out;
    // `;charset=x` becomes `text/plain;charset=x`. An empty header stays empty, does not parse,
    // and so ends up as the unnamed type.
    if (!header.empty() && header.front() == ';') out = "text/plain";
    bool in_query = false;
    for (const char ch : header) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c >= 0x7f) {
            // The `%` and hex digits written here are token characters, so a type that holds such
            // a byte still parses.
            percent_encode(c, out);
        } else if (in_query && (c == ' ' || c == '"' || c == '<' || c == '>')) {
            percent_encode(c, out);
        } else {
            if (c == '?') in_query = true;
            out += ch;
        }
    }
    return out;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (lower(c) >= 'a' && lower(c) <= 'f') return lower(c) - 'a' + 10;
    return -1;
}

std::string percent_decoded(std::string_view body) {
    std::string out;
    out.reserve(body.size());
    for (std::size_t at = 0; at < body.size(); ++at) {
        // Both digits must lie inside the body; a cut-off `%4` or a `%zz` stays as written. `%41`
        // gives 4 * 16 + 1 = 65, an `A`. Decoded characters are not looked at again, so `%2541`
        // becomes `%41` and no more.
        if (body[at] == '%' && at + 2 < body.size()) {
            const int high = hex_digit(body[at + 1]), low = hex_digit(body[at + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                at += 2;
                continue;
            }
        }
        out += body[at];
    }
    return out;
}

// Maps each byte to its six-bit value, or -1 where it is no symbol. The index has to be an
// unsigned char, since a plain char may be negative.
constexpr std::array<std::int8_t, 256> base64_table = [] {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    }
    return table;
}();

// Forgiving base64: white space anywhere is skipped, padding may be left
// out; a symbol after padding, a lone last symbol or padding that does not
// fit is an error.
std::optional<std::string> base64_decoded(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t bits = 0;
    int bit_count = 0;
    int padding = 0;
    for (const char ch : text) {
        const std::int8_t value = base64_table[static_cast<unsigned char>(ch)];
        // White space, `=` and foreign characters all have -1 in the table and are told apart
        // here.
        if (value < 0) {
            if (is_ascii_white_space(ch)) continue;
            if (ch == '=') {
                ++padding;
                continue;
            }
            return std::nullopt;
        }
        if (padding > 0) return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        bit_count += 6;
        if (bit_count == 24) {
            // Four symbols make three bytes: `TWFu` has the values 19, 22, 5 and 46 and gives
            // `Man`. The casts keep only the low eight bits, which also drops what earlier groups
            // left in `bits`, so it need not be cleared.
            out += static_cast<char>(bits >> 16);
            out += static_cast<char>(bits >> 8);
            out += static_cast<char>(bits);
            bit_count = 0;
        }
    }
    if (bit_count == 0 && padding == 0) return out;
    // Two symbols are left over: 12 bits, one byte and four spare bits that are ignored. `TQ==`
    // holds 19 and 16, so 1232 >> 4 = 77, an `M`.
    if (bit_count == 12 && (padding == 0 || padding == 2)) {
        out += static_cast<char>(bits >> 4);
        return out;
    }
    // Three symbols are left over: 18 bits, two bytes and two spare bits. `TWE=` gives `Ma`.
    if (bit_count == 18 && (padding == 0 || padding == 1)) {
        out += static_cast<char>(bits >> 10);
        out += static_cast<char>(bits >> 2);
        return out;
    }
    return std::nullopt;
}

}  // namespace

std::string cleaned_url(std::string_view href) {
    // The cast keeps bytes beyond ASCII from counting as control characters where char is signed.
    href = trimmed(href, [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
    std::string out;
    out.reserve(href.size());
    for (const char c : href) {
        if (c != '\t' && c != '\n' && c != '\r') out += c;
    }
    return out;
}

// The URL has to be cleaned first: a leading blank, or a line end inside the scheme, would make
// this false.
bool is_data_url(std::string_view url) {
    constexpr std::string_view scheme = "data:";
    if (url.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        if (lower(url[i]) != scheme[i]) return false;
    }
    return true;
}

std::optional<DataUrl> decode_data_url(std::string_view href) {
    const std::string url = cleaned_url(href);
    if (!is_data_url(url)) return std::nullopt;
    // The 5 skips `data:`. This view and those cut from it point into `url`, which therefore has
    // to stay unchanged until the end.
    const std::string_view after_colon = std::string_view(url).substr(5);
    // A `#` anywhere refuses the URL, so callers cut a fragment off beforehand; `%23` in the body
    // is fine and decodes to `#`.
    if (after_colon.find('#') != std::string_view::npos) return std::nullopt;
    // The first comma ends the header even inside a quoted parameter; later commas belong to the
    // body.
    const auto comma = after_colon.find(',');
    if (comma == std::string_view::npos) return std::nullopt;

    // Blanks, tabs and line ends, not form feeds: a URL parser would have
    // percent-encoded a form feed.
    const std::string_view header =
        trimmed(after_colon.substr(0, comma), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
    const auto stripped = without_base64_suffix(header);
    const std::optional<Mime> mime = parse_mime(mime_text(stripped.value_or(header)));

    std::string bytes = percent_decoded(after_colon.substr(comma + 1));
    if (stripped) {
        auto decoded = base64_decoded(bytes);
        if (!decoded) return std::nullopt;
        bytes = std::move(*decoded);
    }

    DataUrl result;
    result.bytes = std::move(bytes);
    // A type that does not parse stands for text/plain;charset=US-ASCII, the
    // one type for which librsvg lets the loader guess.
    const bool unnamed = !mime || (mime->type == "text" && mime->subtype == "plain" &&
                                   mime->parameters.size() == 1 && mime->parameters[0].first == "charset" &&
                                   mime->parameters[0].second == "US-ASCII");
    // Parameters are not passed on. A bare `text/plain` without a charset counts as named, and the
    // charset's value is compared with its case.
    if (!unnamed) result.mime_type = mime->type + "/" + mime->subtype;
    return result;
}

std::string write_data_url(std::string_view mime_type, std::string_view bytes) {
    // GLib allocates the encoded text, and the pointer frees it once fmt has copied it. An empty
    // type gives `data:;base64,`, whose header is empty after the ending is removed, so it decodes
    // as unnamed again.
    const std::unique_ptr<gchar, decltype(&g_free)> encoded(
        g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()), &g_free);
    return fmt::format("data:{};base64,{}", mime_type, encoded.get());
}

}  // namespace horavelle_core::svg::raster::detail
