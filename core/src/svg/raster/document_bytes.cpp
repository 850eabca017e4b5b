// Unpacking and converting the bytes of a nested document. The encoding is
// found as the XML reader of librsvg finds it: a byte-order mark, the
// pattern of `<?` in UTF-16 or UTF-32, else the XML declaration's encoding,
// else UTF-8.

#include "document_bytes.hpp"

#include <gio/gio.h>

#include <memory>
#include <optional>

namespace horavelle_core::svg::raster::detail {

namespace {

// Turns the raw bytes of a document into UTF-8 text of limited size. Gzip data is unpacked first,
// since the marks that reveal the encoding lie inside it; the encoding is then found from the
// start of the text, and the text is converted if it needs to be. The limit is checked before
// conversion and again after it, because UTF-8 can take more bytes than the encoding it came from.
// The check for XML works on text alone and expects it in UTF-8.
bool is_gzip(std::string_view bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
           static_cast<unsigned char>(bytes[1]) == 0x8b;
}

DocumentText gunzipped(std::string_view bytes, std::size_t limit) {
    std::unique_ptr<GZlibDecompressor, decltype(&g_object_unref)> decompressor(
        g_zlib_decompressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP), &g_object_unref);
    DocumentText out;
    char buffer[64 * 1024];
    std::size_t at = 0;
    while (true) {
        gsize read = 0, written = 0;
        GError* error = nullptr;
        // The flag says that no more input will follow, so data that breaks off early ends in an
        // error instead of a wait for more.
        const GConverterResult result = g_converter_convert(
            G_CONVERTER(decompressor.get()), bytes.data() + at, bytes.size() - at, buffer, sizeof buffer,
            G_CONVERTER_INPUT_AT_END, &read, &written, &error);
        if (result == G_CONVERTER_ERROR) {
            g_error_free(error);
            return {DocumentText::Status::unreadable, {}};
        }
        at += read;
        // Checked before appending, so the text never grows past the limit, however far a small
        // input would unpack.
        if (out.text.size() + written > limit) return {DocumentText::Status::too_large, {}};
        out.text.append(buffer, written);
        if (result == G_CONVERTER_FINISHED) return out;
        // A round that neither reads nor writes would repeat forever, so it counts as broken data.
        if (read == 0 && written == 0) return {DocumentText::Status::unreadable, {}};
    }
}

// substr shortens its length to fit, so a text shorter than the mark compares unequal.
bool starts_with(std::string_view text, std::string_view bytes) { return text.substr(0, bytes.size()) == bytes; }

using namespace std::string_view_literals;

// The encoding to convert from, or none for UTF-8.
std::optional<std::string> encoding_of(std::string_view text) {
    if (starts_with(text, "\xEF\xBB\xBF"sv)) return std::nullopt;
    // The `sv` suffix keeps the zero bytes, at which a plain literal turned into a view would end.
    if (starts_with(text, "\x00\x00\xFE\xFF"sv) || starts_with(text, "\x00\x00\x00\x3C"sv)) return "UTF-32BE";
    // This has to come before the UTF-16 tests: the UTF-32LE mark FF FE 00 00 begins with the
    // UTF-16LE mark FF FE.
    if (starts_with(text, "\xFF\xFE\x00\x00"sv) || starts_with(text, "\x3C\x00\x00\x00"sv)) return "UTF-32LE";
    if (starts_with(text, "\xFE\xFF"sv) || starts_with(text, "\x00\x3C\x00\x3F"sv)) return "UTF-16BE";
    if (starts_with(text, "\xFF\xFE"sv) || starts_with(text, "\x3C\x00\x3F\x00"sv)) return "UTF-16LE";
    if (!starts_with(text, "<?xml")) return std::nullopt;
    const std::string_view declaration = text.substr(0, text.find("?>"));
    const auto name = declaration.find("encoding");
    if (name == std::string_view::npos) return std::nullopt;
    // The 8 is the length of `encoding`. White space may stand on both sides of the `=`, and the
    // value ends at the same kind of quote that opened it.
    std::size_t at = declaration.find_first_not_of(" \t\r\n", name + 8);
    if (at == std::string_view::npos || declaration[at] != '=') return std::nullopt;
    at = declaration.find_first_not_of(" \t\r\n", at + 1);
    if (at == std::string_view::npos || (declaration[at] != '"' && declaration[at] != '\'')) return std::nullopt;
    const auto end = declaration.find(declaration[at], at + 1);
    if (end == std::string_view::npos) return std::nullopt;
    std::string encoding(declaration.substr(at + 1, end - at - 1));
    if (g_ascii_strcasecmp(encoding.c_str(), "UTF-8") == 0 || g_ascii_strcasecmp(encoding.c_str(), "UTF8") == 0) {
        return std::nullopt;
    }
    return encoding;
}

}  // namespace

DocumentText document_text(std::string_view bytes, std::size_t limit) {
    DocumentText out;
    if (is_gzip(bytes)) {
        out = gunzipped(bytes, limit);
        if (out.status != DocumentText::Status::text) return out;
    } else {
        if (bytes.size() > limit) return {DocumentText::Status::too_large, {}};
        out.text = std::string(bytes);
    }
    if (const auto encoding = encoding_of(out.text)) {
        gsize written = 0;
        std::unique_ptr<gchar, decltype(&g_free)> converted(
            g_convert(out.text.data(), static_cast<gssize>(out.text.size()), "UTF-8", encoding->c_str(), nullptr,
                      &written, nullptr),
            &g_free);
        // g_convert gives null for an encoding it does not know as well as for bytes that are
        // invalid in it.
        if (!converted) return {DocumentText::Status::unconverted, {}};
        if (written > limit) return {DocumentText::Status::too_large, {}};
        out.text.assign(converted.get(), written);
    }
    return out;
}

bool looks_like_xml(std::string_view text) {
    if (starts_with(text, "\xEF\xBB\xBF"sv)) text.remove_prefix(3);
    const auto first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text[first] == '<';
}

}  // namespace horavelle_core::svg::raster::detail
