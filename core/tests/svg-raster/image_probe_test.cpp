// Declared image sizes read through gdk-pixbuf's loaders (or their headers),
// and the loader picked as librsvg's image loading picks it.

#include "image_headers.hpp"
#include "svg/raster/image_probe.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <optional>

namespace raster = horavelle_core::svg::raster;
namespace detail = horavelle_core::svg::raster::detail;
using namespace image_headers;

namespace {

// Writes the low half first, so the four bytes come out in little-endian order: 70000 is
// 0x00011170 and becomes 70 11 01 00.
void put_le32(std::string& out, std::uint32_t value) {
    put_le16(out, value & 0xffff);
    put_le16(out, value >> 16);
}

// Builds a 14-byte file header, a 40-byte info header and four bytes of pixels. Only the width and
// height fields follow the arguments, so a huge size is declared by a 58-byte string.
std::string bmp(std::uint32_t width, std::uint32_t height) {
    std::string out = "BM";
    put_le32(out, 14 + 40 + 4);
    put_le32(out, 0);
    put_le32(out, 14 + 40);
    put_le32(out, 40);
    put_le32(out, width);
    put_le32(out, height);
    put_le16(out, 1);
    put_le16(out, 24);
    // Six zero fields complete the info header: 4 + 4 + 4 + 2 + 2 + 24 = 40 bytes, the length it
    // declares and the one the pixel offset counts on.
    for (int i = 0; i < 6; ++i) put_le32(out, 0);
    return out + std::string(4, '\0');
}

std::string tga(std::uint32_t width, std::uint32_t height) {
    // The length is passed because the literal starts with a zero byte: read as a C string it
    // would be empty, and the width would no longer land at offset 12.
    std::string out("\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00", 12);
    put_le16(out, width);
    put_le16(out, height);
    out += std::string("\x20\x20", 2);
    return out + std::string(8, '\0');
}

// A little-endian TIFF with one 8-bit grey strip.
std::string tiff(std::uint32_t width, std::uint32_t height) {
    std::string out("II*\0", 4);
    put_le32(out, 8);
    // Each row is tag, field type and value, in the ascending tag order that TIFF asks for. The
    // rows per strip equal the height, which keeps the picture in one strip.
    const std::uint32_t entries[][3] = {{256, 4, width}, {257, 4, height}, {258, 3, 8},     {259, 3, 1},
                                        {262, 3, 1},     {273, 4, 200},    {277, 3, 1},     {278, 4, height},
                                        {279, 4, 16}};
    put_le16(out, std::size(entries));
    for (const auto& entry : entries) {
        put_le16(out, entry[0]);
        put_le16(out, entry[1]);
        put_le32(out, 1);
        // The value field is four bytes even for the 16-bit type 3. Little-endian order puts such
        // a value in the first two bytes, where a reader looks for it.
        put_le32(out, entry[2]);
    }
    put_le32(out, 0);
    // The directory ends at 8 + 2 + 9 * 12 + 4 = 122. The padding moves the strip to offset 200,
    // the value given for tag 273, so more entries must still end before it.
    out.resize(200, '\0');
    return out + std::string(16, '\0');
}

constexpr std::string_view xpm = "/* XPM */\nstatic char *x[] = {\n\"3 2 1 1\",\n\". c #ff0000\",\n\"...\",\n\"...\"};\n";

// gdk-pixbuf's own guess of the loader for bytes: the format it decodes them with.
std::optional<std::string> guessed_by_gdk_pixbuf(std::string_view bytes) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    // Errors are passed over here and on closing, as only the recognised format matters, not
    // whether the picture decodes.
    gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
    // Closing comes before the format is asked for, since the loader may hold back short input and
    // choose a format only when told that no more follows.
    gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader);
    std::optional<std::string> name;
    if (format != nullptr) {
        // The name is a copy that the caller frees, while the format itself stays gdk-pixbuf's.
        gchar* text = gdk_pixbuf_format_get_name(format);
        name = text;
        g_free(text);
    }
    g_object_unref(loader);
    return name;
}

}  // namespace

TEST(ImageProbe, ReadsTheDeclaredSizeOfEveryFormatWithoutDecodingIt) {
    const struct {
        std::string name;
        // Empty means that the loader is guessed from the bytes. A type that is given is not
        // overruled by them: PNG bytes called text/plain find no loader.
        std::string mime_type;
        std::string bytes;
        std::optional<std::string> format;
        // Empty where no size is expected although the format is known: a JPEG 65535 wide, past
        // libjpeg's limit of 65500, and the QuickTime file, whose size is only in the picture
        // inside.
        std::optional<raster::PixelSize> size;
        std::vector<raster::PixelSize> parts;  // declared by the images inside
    } cases[] = {
        {"PNG", "image/png", png(65535, 65535), "png", raster::PixelSize{65535, 65535}, {}},
        {"PNG, type guessed", "", png(70000, 3), "png", raster::PixelSize{70000, 3}, {}},
        {"JPEG", "image/jpeg", jpeg(65500, 40000), "jpeg", raster::PixelSize{65500, 40000}, {}},
        {"JPEG beyond its decoder", "image/jpeg", jpeg(65535, 10), "jpeg", std::nullopt, {}},
        {"GIF", "image/gif", gif(65535, 65535), "gif", raster::PixelSize{65535, 65535}, {}},
        {"BMP", "image/bmp", bmp(100000, 3), "bmp", raster::PixelSize{100000, 3}, {}},
        {"PNM", "image/x-portable-pixmap", "P6\n70000 3\n255\n", "pnm", raster::PixelSize{70000, 3}, {}},
        {"TGA", "image/x-tga", tga(65535, 65535), "tga", raster::PixelSize{65535, 65535}, {}},
        {"TIFF", "image/tiff", tiff(20000, 20000), "tiff", raster::PixelSize{20000, 20000}, {}},
        {"XBM", "image/x-xbitmap", "#define a_width 70000\n#define a_height 2\nstatic char a_bits[] = {0};\n", "xbm",
         raster::PixelSize{70000, 2}, {}},
        {"XPM", "image/x-xpixmap", std::string(xpm), "xpm", raster::PixelSize{3, 2}, {}},
        {"SVG", "image/svg+xml", svg(65535, 65535), "svg", raster::PixelSize{65535, 65535}, {}},
        {"SVG, type guessed", "", svg(30000, 20), "svg", raster::PixelSize{30000, 20}, {}},
        {"ICNS", "image/x-icns", icns_holding(png(40000, 40000)), "icns", raster::PixelSize{128, 128},
         {raster::PixelSize{40000, 40000}}},
        {"QuickTime", "image/x-quicktime", quicktime_holding(gif(50000, 60000)), "qtif", std::nullopt,
         {raster::PixelSize{50000, 60000}}},
        {"no loader for the type", "text/plain", png(10, 10), std::nullopt, std::nullopt, {}},
        {"bytes of no known type", "", "hello", std::nullopt, std::nullopt, {}},
        {"no bytes", "image/png", "", std::nullopt, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        const auto format = detail::image_format(c.mime_type, c.bytes);
        EXPECT_EQ(format, c.format) << c.name;
        // The expectation above has already judged a missing format, and there is nothing to
        // dereference below.
        if (!format) continue;
        const detail::DeclaredImage declared = detail::declared_image(*format, c.bytes);
        EXPECT_EQ(declared.size, c.size) << c.name;
        // Fatal, because the loop below indexes the declared parts by the expected count.
        ASSERT_EQ(declared.parts.size(), c.parts.size()) << c.name;
        for (std::size_t i = 0; i < c.parts.size(); ++i) {
            // A part carries no type, so its loader is guessed. The ICNS row shows why parts are
            // probed too: it declares 128 x 128 but holds a PNG of 40000 x 40000.
            const auto part_format = detail::image_format("", declared.parts[i]);
            ASSERT_TRUE(part_format) << c.name;
            EXPECT_EQ(detail::declared_image(*part_format, declared.parts[i]).size, c.parts[i]) << c.name;
        }
    }
}

TEST(ImageProbe, GuessesTheLoaderThatGdkPixbufGuesses) {
    // Small images, so that whatever gdk-pixbuf decodes while it guesses stays small.
    const std::string samples[] = {
        png(4, 4),  jpeg(4, 4), gif(4, 4),     bmp(4, 4),
        tga(4, 4),  tiff(4, 4), "P6\n4 4\n255\n", std::string(xpm),
        "#define a_width 4\n#define a_height 4\nstatic char a_bits[] = {0,0,0,0};\n",
        svg(4, 4),  "<?xml version=\"1.0\"?>\n" + svg(4, 4), icns_holding(png(4, 4)),
        quicktime_holding(png(4, 4)), "hello", std::string("\x1f\x8b\x08\x00", 4),
    };
    for (const std::string& bytes : samples) {
        // Compares optionals, so bytes such as "hello" must be left without a loader by both
        // sides. gdk-pixbuf guesses among the loaders installed, so the result depends on the
        // machine.
        EXPECT_EQ(detail::image_format("", bytes), guessed_by_gdk_pixbuf(bytes)) << bytes.substr(0, 16);
    }
}

TEST(ImageProbe, EveryLoaderInstalledHereIsOneWhoseSizeIsReadBeforeDecoding) {
    // A loader not checked for that is refused rather than run: it might
    // decode a whole picture before it says its size.
    GSList* formats = gdk_pixbuf_get_formats();
    for (GSList* item = formats; item != nullptr; item = item->next) {
        gchar* name = gdk_pixbuf_format_get_name(static_cast<GdkPixbufFormat*>(item->data));
        EXPECT_TRUE(detail::readable_format(name)) << name;
        g_free(name);
    }
    // Frees the list cells only, as the formats in them belong to gdk-pixbuf.
    g_slist_free(formats);
    // Shows that the check can also say no. On a machine with a loader named webp, the loop above
    // would fail for it.
    EXPECT_FALSE(detail::readable_format("webp"));
}
