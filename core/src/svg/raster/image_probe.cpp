// Declared image sizes. Each gdk-pixbuf loader that decodes progressively
// (PNG, JPEG, GIF, BMP, PNM, TGA, TIFF, ICO, ANI) says its size through
// "size-prepared" before it allocates the picture; asked for a size of 0 x 0
// there, it stops. The XPM loader decodes first, but each pixel needs at
// least a byte of the image's text, so that costs no more than the text. The
// XBM, ICNS and QuickTime loaders decode whole pictures before they say a
// size, so their headers are read here instead.

#include "image_probe.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace horavelle_core::svg::raster::detail {

namespace {

// The header gdk-pixbuf's loader guesses a type from.
constexpr std::size_t sniff_size = 4096;

template <class T>
struct GFreeDeleter {
    void operator()(T* pointer) const { g_free(pointer); }
};
using GString = std::unique_ptr<gchar, GFreeDeleter<gchar>>;

struct StrvDeleter {
    void operator()(gchar** strings) const { g_strfreev(strings); }
};
using Strv = std::unique_ptr<gchar*, StrvDeleter>;

// What the image screening needs of one of gdk-pixbuf's formats.
struct Format {
    std::string name;
    std::vector<std::string> mime_types;
    std::vector<std::string> content_types;  // one for each MIME type, as GIO names it
    bool disabled;
};

// gdk-pixbuf fills its format list on first use behind a lock of its own,
// which the thread sanitizer cannot see; a copy taken once, behind a C++
// static, is read by every thread without going back to the library.
const std::vector<Format>& formats() {
    static const std::vector<Format> known = [] {
        std::vector<Format> copied;
        GSList* list = gdk_pixbuf_get_formats();
        for (GSList* item = list; item != nullptr; item = item->next) {
            auto* format = static_cast<GdkPixbufFormat*>(item->data);
            Format entry{GString(gdk_pixbuf_format_get_name(format)).get(), {}, {},
                         gdk_pixbuf_format_is_disabled(format) != FALSE};
            const Strv types(gdk_pixbuf_format_get_mime_types(format));
            for (gchar** type = types.get(); type != nullptr && *type != nullptr; ++type) {
                entry.mime_types.emplace_back(*type);
                const GString content_type(g_content_type_from_mime_type(*type));
                entry.content_types.emplace_back(content_type ? content_type.get() : "");
            }
            copied.push_back(std::move(entry));
        }
        g_slist_free(list);
        return copied;
    }();
    return known;
}

struct Probe {
    std::optional<PixelSize> size;
};

void on_size_prepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
    auto* probe = static_cast<Probe*>(data);
    if (!probe->size && width > 0 && height > 0) {
        probe->size = PixelSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
    }
    // A size of nothing: the loader gives up before it makes a picture.
    gdk_pixbuf_loader_set_size(loader, 0, 0);
}

std::optional<PixelSize> loader_size(std::string_view format, std::string_view bytes) {
    const std::string name(format);
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(name.c_str(), nullptr);
    if (loader == nullptr) return std::nullopt;
    Probe probe;
    g_signal_connect(loader, "size-prepared", G_CALLBACK(on_size_prepared), &probe);
    // In pieces that start small, so that little is handed over past the
    // point where the size is known: a loader that has given up may still
    // decode the rest of the piece it was handed (the PNG loader inflates and
    // unfilters every row of it), which for a large piece of a well
    // compressed image costs as much as decoding the whole picture. They
    // grow, to few calls where the size comes late, but stay small.
    constexpr std::size_t largest_piece = 4096;
    std::size_t at = 0;
    for (std::size_t piece = 64; at < bytes.size() && !probe.size; piece = std::min(2 * piece, largest_piece)) {
        const std::size_t count = std::min(piece, bytes.size() - at);
        if (!gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data() + at), count, nullptr)) {
            break;  // the loader has closed itself
        }
        at += count;
    }
    gdk_pixbuf_loader_close(loader, nullptr);
    g_object_unref(loader);
    return probe.size;
}

std::uint32_t big_endian(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// XBM: the largest `#define <name>_width` and `_height` values (the loader
// takes the ones before its data, which are among them).
DeclaredImage xbm_image(std::string_view text) {
    std::uint32_t width = 0, height = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.starts_with("#define")) continue;
        line.remove_prefix(7);
        auto skip_blanks = [&line] {
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t' || line.front() == '\r' ||
                                     line.front() == '\v' || line.front() == '\f')) {
                line.remove_prefix(1);
            }
        };
        skip_blanks();
        std::size_t name_end = 0;
        while (name_end < line.size() && !std::isspace(static_cast<unsigned char>(line[name_end]))) ++name_end;
        const std::string_view name = line.substr(0, name_end);
        line.remove_prefix(name_end);
        skip_blanks();
        if (!line.empty() && line.front() == '+') line.remove_prefix(1);
        long long value = 0;
        const auto parsed = std::from_chars(line.data(), line.data() + line.size(), value);
        if (parsed.ec == std::errc::result_out_of_range) value = INT32_MAX;
        if (parsed.ec != std::errc() && parsed.ec != std::errc::result_out_of_range) continue;
        if (value <= 0) continue;
        const auto clamped = static_cast<std::uint32_t>(std::min<long long>(value, INT32_MAX));
        const auto underscore = name.rfind('_');
        const std::string_view type = underscore == std::string_view::npos ? name : name.substr(underscore + 1);
        if (type == "width") width = std::max(width, clamped);
        if (type == "height") height = std::max(height, clamped);
    }
    if (width == 0 || height == 0) return {};
    return {PixelSize{width, height}, {}};
}

// ICNS: the 256 and 512 pixel entries hold images of any format, which the
// loader decodes whole (it keeps the last); the other entries are pictures
// of at most 128 pixels a side.
DeclaredImage icns_image(std::string_view bytes) {
    if (bytes.size() < 8 || bytes.substr(0, 4) != "icns") return {};
    const std::uint32_t length = big_endian(bytes, 4);
    if (length > bytes.size() || length < 8) return {};
    DeclaredImage image{PixelSize{128, 128}, {}};
    for (std::size_t at = 8; at < length && length - at >= 8;) {
        const std::uint32_t block = big_endian(bytes, at + 4);
        if (block > length - at) return {};
        if (block < 8) break;  // a block that never ends the list
        const std::string_view id = bytes.substr(at, 4);
        if (id == "ic08" || id == "ic09") image.parts.push_back(bytes.substr(at + 8, block - 8));
        at += block;
    }
    return image;
}

// QuickTime: up to ten atoms of at most 100 MB, each "idat" atom an image
// (cut short where the bytes end) that the loader decodes whole.
DeclaredImage quicktime_image(std::string_view bytes) {
    constexpr int most_atoms = 10;
    constexpr std::uint32_t largest_atom = 100'000'000;
    DeclaredImage image;
    std::size_t at = 0;
    for (int atom = 0; atom < most_atoms && bytes.size() - at >= 8; ++atom) {
        const std::uint32_t length = big_endian(bytes, at) - 8u;  // wraps for a length below 8
        if (length > largest_atom) break;
        const std::string_view payload = bytes.substr(at + 8, length);
        if (bytes.substr(at + 4, 4) == "idat") image.parts.push_back(payload);
        at += 8 + payload.size();
    }
    return image;
}

}  // namespace

std::optional<std::string> image_format(std::string_view mime_type, std::string_view bytes) {
    if (bytes.empty()) return std::nullopt;  // librsvg refuses an image without data
    if (!mime_type.empty()) {
        // As gdk_pixbuf_loader_new_with_mime_type: the first format that
        // lists the type, in any case; a disabled one loads nothing.
        const std::string wanted(mime_type);
        for (const Format& format : formats()) {
            for (const std::string& type : format.mime_types) {
                if (g_ascii_strcasecmp(type.c_str(), wanted.c_str()) != 0) continue;
                if (format.disabled) return std::nullopt;
                return format.name;
            }
        }
        return std::nullopt;
    }
    // As gdk-pixbuf's loader guesses: the content type of the first bytes,
    // and the enabled format with a MIME type of that content type.
    const GString guessed(g_content_type_guess(nullptr, reinterpret_cast<const guchar*>(bytes.data()),
                                               std::min(bytes.size(), sniff_size), nullptr));
    for (const Format& format : formats()) {
        if (format.disabled) continue;
        for (const std::string& content_type : format.content_types) {
            if (!content_type.empty() && g_content_type_equals(content_type.c_str(), guessed.get())) {
                return format.name;
            }
        }
    }
    return std::nullopt;
}

bool readable_format(std::string_view format) {
    constexpr std::string_view known[] = {"png", "jpeg", "gif", "bmp", "pnm", "tga", "tiff", "ico",
                                          "ani", "xpm", "xbm", "icns", "qtif", "svg"};
    return std::ranges::find(known, format) != std::end(known);
}

DeclaredImage declared_image(std::string_view format, std::string_view bytes) {
    if (format == "xbm") return xbm_image(bytes);
    if (format == "icns") return icns_image(bytes);
    if (format == "qtif") return quicktime_image(bytes);
    return {loader_size(format, bytes), {}};
}

}  // namespace horavelle_core::svg::raster::detail
