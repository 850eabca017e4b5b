#pragma once
// The first bytes of images that declare a size, as data URLs: a few bytes
// each, enough for an image loader to say the size it would decode.

#include <glib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace image_headers {

inline void put_be32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift);
}
inline void put_le16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value);
    out += static_cast<char>(value >> 8);
}
inline void put_be16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value);
}

inline std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void put_chunk(std::string& out, std::string_view type, std::string_view data) {
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    const std::string chunk = std::string(type) + std::string(data);
    out += chunk;
    put_be32(out, crc32(chunk));
}

// A PNG (8-bit RGBA) whose pixel data is a single byte: the loader has read
// the header by the time it meets the data.
inline std::string png(std::uint32_t width, std::uint32_t height) {
    std::string header;
    put_be32(header, width);
    put_be32(header, height);
    header += std::string("\x08\x06\x00\x00\x00", 5);
    std::string out("\x89PNG\r\n\x1a\n", 8);
    put_chunk(out, "IHDR", header);
    // A zlib stream of one stored byte 0, and its Adler-32.
    put_chunk(out, "IDAT", std::string("\x78\x01\x01\x01\x00\xfe\xff\x00\x00\x01\x00\x01", 12));
    put_chunk(out, "IEND", "");
    return out;
}

// A baseline JPEG's start, frame header (one component) and scan header.
inline std::string jpeg(std::uint32_t width, std::uint32_t height) {
    std::string out("\xff\xd8\xff\xc0\x00\x0b\x08", 7);
    put_be16(out, height);
    put_be16(out, width);
    out += std::string("\x01\x01\x11\x00\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00", 14);
    out += std::string(16, '\0');
    out += "\xff\xd9";
    return out;
}

// A GIF's header and logical screen, and its trailer.
inline std::string gif(std::uint32_t width, std::uint32_t height) {
    std::string out = "GIF89a";
    put_le16(out, width);
    put_le16(out, height);
    out += std::string("\x00\x00\x00\x3b", 4);
    return out;
}

inline std::string svg(std::uint32_t width, std::uint32_t height) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\"/>";
}

// An ICNS image whose 512-pixel entry holds `part`.
inline std::string icns_holding(std::string_view part) {
    std::string entry = "ic09";
    put_be32(entry, static_cast<std::uint32_t>(8 + part.size()));
    entry += part;
    std::string out = "icns";
    put_be32(out, static_cast<std::uint32_t>(8 + entry.size()));
    return out + entry;
}

// A QuickTime image: a description atom, then an image data atom holding `part`.
inline std::string quicktime_holding(std::string_view part) {
    std::string out;
    put_be32(out, 8 + 8);
    out += "idsc";
    out += std::string(8, '\0');
    put_be32(out, static_cast<std::uint32_t>(8 + part.size()));
    out += "idat";
    return out + std::string(part);
}

inline std::string base64(std::string_view bytes) {
    std::unique_ptr<gchar, decltype(&g_free)> text(
        g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()), &g_free);
    return text.get();
}

// A data URL of these bytes in base64; an empty type names none.
inline std::string data_url(std::string_view mime_type, std::string_view bytes) {
    return "data:" + std::string(mime_type) + ";base64," + base64(bytes);
}

}  // namespace image_headers
