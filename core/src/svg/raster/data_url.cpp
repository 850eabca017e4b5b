// Reading and writing data URLs.

#include "data_url.hpp"

#include <glib.h>

#include <cstdint>
#include <memory>

namespace horavelle_core::svg::raster::detail {

namespace {

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

std::string_view trimmed(std::string_view text, bool (*drop)(char)) {
    while (!text.empty() && drop(text.front())) text.remove_prefix(1);
    while (!text.empty() && drop(text.back())) text.remove_suffix(1);
    return text;
}

bool same_ascii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c | 0x20) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') return (c | 0x20) - 'a' + 10;
    return -1;
}

std::string percent_decoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
            out += char(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Base64 as data URLs take it: white space skipped, the padding optional,
// bits past the last whole byte dropped; any other character fails.
std::optional<std::string> base64_decoded(std::string_view text) {
    std::string letters;
    letters.reserve(text.size());
    for (const char c : text) {
        if (!is_ascii_space(c)) letters += c;
    }
    if (letters.size() % 4 == 0) {
        for (int i = 0; i < 2 && !letters.empty() && letters.back() == '='; ++i) letters.pop_back();
    }
    if (letters.size() % 4 == 1) return std::nullopt;
    std::string out;
    out.reserve(letters.size() / 4 * 3 + 2);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const char c : letters) {
        int value = -1;
        if (c >= 'A' && c <= 'Z') value = c - 'A';
        else if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
        else if (c >= '0' && c <= '9') value = c - '0' + 52;
        else if (c == '+') value = 62;
        else if (c == '/') value = 63;
        if (value < 0) return std::nullopt;
        buffer = (buffer << 6) | std::uint32_t(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((buffer >> bits) & 0xff);
        }
    }
    return out;
}

}  // namespace

DataUrl read_data_url(std::string_view url) {
    // What a URL parser leaves out of any URL.
    url = trimmed(url, [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
    std::string text;
    text.reserve(url.size());
    for (const char c : url) {
        if (c != '\t' && c != '\n' && c != '\r') text += c;
    }
    constexpr std::string_view SCHEME = "data:";
    if (text.size() < SCHEME.size() || !same_ascii(std::string_view(text).substr(0, SCHEME.size()), SCHEME)) return {};
    DataUrl data{UrlKind::unreadable, {}, {}};
    const std::string_view rest = std::string_view(text).substr(SCHEME.size());
    const auto comma = rest.find(',');
    if (comma == std::string_view::npos || rest.find('#') != std::string_view::npos) return data;
    std::string_view media_type = trimmed(rest.substr(0, comma), is_ascii_space);
    std::string bytes = percent_decoded(rest.substr(comma + 1));
    // `;`, blanks, then "base64" in any case.
    if (media_type.size() >= 6 && same_ascii(media_type.substr(media_type.size() - 6), "base64")) {
        std::string_view before = media_type.substr(0, media_type.size() - 6);
        while (!before.empty() && before.back() == ' ') before.remove_suffix(1);
        if (!before.empty() && before.back() == ';') {
            media_type = before.substr(0, before.size() - 1);
            auto decoded = base64_decoded(bytes);
            if (!decoded) return data;
            bytes = std::move(*decoded);
        }
    }
    data.kind = UrlKind::data;
    data.media_type = std::string(media_type);
    data.bytes = std::move(bytes);
    return data;
}

std::string write_data_url(std::string_view media_type, std::string_view bytes) {
    std::unique_ptr<gchar, decltype(&g_free)> encoded(
        g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()), &g_free);
    std::string url = "data:";
    url += media_type;
    url += ";base64,";
    url += encoded.get();
    return url;
}

}  // namespace horavelle_core::svg::raster::detail
