// UTF-8 <-> UTF-16 for value texts, lenient in both directions.
#include "reg_file.hpp"

namespace horavelle_platform::registry {

namespace {

// Text moves between UTF-8 and UTF-16 one code point at a time. Going to UTF-16, each step takes
// one decoded code point and splits it into a surrogate pair where needed; going back, pairs are
// joined first and then encoded here. Stored bytes are little-endian code units, written with a
// terminator by utf16_with_nul and read back by to_string. This encoder does no checking of its
// own, so its caller replaces lone surrogates beforehand.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one UTF-8 character at `i`, advancing `i`; invalid input gives U+FFFD and
// skips one byte.
char32_t next_code_point(std::string_view text, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int length = (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || i + length > text.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
    char32_t c = b0 & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (b & 0x3F);
    }
    // Indexed by length, this rejects overlong forms: C0 80 decodes to 0, below 0x80, and so
    // yields two U+FFFD, one per byte.
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += length;
    return c;
}

}  // namespace

std::u16string utf8_to_utf16(std::string_view text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = next_code_point(text, i);
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600, which gives the pair D83D DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string utf16_to_utf8(std::u16string_view units) {
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t u = units[i];
        // The bounds test must come before units[i + 1] is read; a high surrogate at the end falls
        // through to U+FFFD.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = 0xFFFD;
        }
        append_utf8(out, u);
    }
    return out;
}

std::vector<std::uint8_t> utf16_with_nul(std::string_view text) {
    std::u16string units = utf8_to_utf16(text);
    std::vector<std::uint8_t> bytes;
    bytes.reserve((units.size() + 1) * 2);
    for (char16_t u : units) {
        bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

std::expected<std::string, OsError> RegistryValue::to_string() const {
    if (vtype != REG_SZ && vtype != REG_EXPAND_SZ && vtype != REG_MULTI_SZ) {
        return std::unexpected(OsError{ERROR_BAD_FILE_TYPE, {}});
    }
    std::u16string units;
    // Writing i + 1 < size() keeps an empty value from wrapping below zero, and drops an odd last
    // byte.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    }
    while (!units.empty() && units.back() == u'\0') units.pop_back();
    // Trailing NULs are already gone, so only separators between strings become newlines: a, NUL,
    // b, NUL, NUL gives "a\nb".
    if (vtype == REG_MULTI_SZ) {
        for (char16_t& u : units) {
            if (u == u'\0') u = u'\n';
        }
    }
    return utf16_to_utf8(units);
}

}  // namespace horavelle_platform::registry
