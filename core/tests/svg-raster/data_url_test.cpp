// Data URLs read as librsvg reads them: each href of the table is written
// into a drawing, and librsvg's own answer (the image drawn or not) is the
// oracle for what decoding it here gives.

#include "raster_support.hpp"
#include "image_headers.hpp"
#include "svg/raster/data_url.hpp"
#include "svg/raster/internal.hpp"
#include "svg/raster/image_probe.hpp"

#include "horavelle_platform/xml.hpp"

#include <gtest/gtest.h>

namespace raster = horavelle_core::svg::raster;
namespace detail = horavelle_core::svg::raster::detail;
using namespace raster_test;

namespace {

// The bytes of the 4 x 4 picture of raster_support's PNG.
std::string png_bytes() {
    const auto url = detail::decode_data_url(PNG);
    return url ? url->bytes : std::string();
}

std::string base64_of_png() { return std::string(PNG.substr(PNG.find(',') + 1)); }

// Escapes every byte, even plain letters. The cast gives bytes from 0x80 up their unsigned value,
// so the first byte of a PNG, 0x89, becomes %89.
std::string percent_encoded(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) out += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    return out;
}

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would keep finding a match.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// One href with the answer expected of both librsvg and the decoder here, which are checked
// separately so that a failure tells which of the two differs.
struct Case {
    std::string name;
    std::string href;  // as written in the attribute
    bool drawn;        // what librsvg does with it
    // Compared only for rows that are drawn. Empty means that the URL names no type and the format
    // is guessed from the bytes.
    std::string mime_type;
};

std::vector<Case> cases() {
    const std::string b64 = base64_of_png();
    std::string broken = b64;
    broken.insert(10, "*");
    std::string spaced = b64;
    // The later position is filled first, so that the second insertion at 12 does not shift the
    // place meant by 40.
    spaced.insert(40, "\n   ");
    spaced.insert(12, " \t");
    return {
        {"plain", "data:image/png;base64," + b64, true, "image/png"},
        {"scheme in capitals, blanks around, white space in the data", "  DATA:image/png;base64," + spaced + " \n", true,
         "image/png"},
        {"no type: guessed", "data:;base64," + b64, true, ""},
        {"the unnamed type written out: guessed", "data:text/plain;charset=US-ASCII;base64," + b64, true, ""},
        {"a charset in other case is another type", "data:text/plain;charset=us-ascii;base64," + b64, false,
         "text/plain"},
        {"type in capitals", "data:IMAGE/PNG;base64," + b64, true, "image/png"},
        {"base64 in capitals, blanks before it", "data:image/png ;  BASE64," + b64, true, "image/png"},
        {"a quoted parameter holding ;", "data:image/png;x=\"a;b\";base64," + b64, true, "image/png"},
        {"percent-escapes inside base64", "data:image/png;base64," + replaced(replaced(b64, "+", "%2B"), "/", "%2f"),
         true, "image/png"},
        {"percent-encoded bytes", "data:image/png," + percent_encoded(png_bytes()), true, "image/png"},
        {"a fragment", "data:image/png;base64," + b64 + "#frag", false, ""},
        {"no comma", "data:image/png;base64" + b64, false, ""},
        {"a symbol outside base64", "data:image/png;base64," + broken, false, ""},
        {"padding that does not fit", "data:image/png;base64," + b64 + "=", false, ""},
        {"a symbol after padding", "data:image/png;base64,=" + b64, false, ""},
        {"another type", "data:text/plain;base64," + b64, false, "text/plain"},
        {"a type whose loader cannot read it", "data:image/gif;base64," + b64, false, "image/gif"},
        {"not a data URL", "file:///tmp/x.png", false, ""},
    };
}

}  // namespace

TEST(DataUrls, DecodeToTheBytesLibrsvgDraws) {
    const std::string png = png_bytes();
    ASSERT_EQ(png.substr(1, 3), "PNG");
    for (const Case& c : cases()) {
        // The href has to be escaped: the quotes in the row with x="a;b" would otherwise end the
        // attribute early.
        const std::string text = svg(R"(width="4" height="4" xmlns:xlink="http://www.w3.org/1999/xlink")",
                                     fmt::format(R"(<image id="i" width="4" height="4" xlink:href="{}"/>)",
                                                 detail::escaped_attribute(c.href)));
        // The href as the drawing's reader gives it (attribute values normalised).
        const auto document = horavelle_platform::xml::parse(text);
        ASSERT_TRUE(document) << c.name;
        const std::string href = document->node(document->find_by_id("i")).href()->value;

        const auto decoded = detail::decode_data_url(href);
        const bool decodes_to_the_png = decoded && decoded->bytes == png;
        // A row can fail at either of two stages. The one with a symbol outside base64 must not
        // give the PNG's bytes, while image/gif may decode to those very bytes and still not
        // count, because the format chosen from type and bytes has to be png.
        const bool loads = decodes_to_the_png && detail::image_format(decoded->mime_type, decoded->bytes) == "png";

        auto tree = raster::parse_svg_tree(text);
        ASSERT_TRUE(tree) << c.name << ": " << tree.error();
        // The 4 x 4 image fills the 4 x 4 picture at scale 1, so one red corner pixel is enough to
        // tell that librsvg drew it.
        const raster::Pixmap picture = raster::render_tree_to_fit(*tree, 4, 4);
        EXPECT_EQ(at(picture, 0, 0) == RED, c.drawn) << c.name << ": librsvg";
        EXPECT_EQ(loads, c.drawn) << c.name;
        if (decoded && c.drawn) {
            EXPECT_EQ(decoded->mime_type, c.mime_type) << c.name;
        }
    }
}

// Percent signs without two hex digits stay as they are, so a%zzb%4 comes out unchanged. Base64
// may leave its padding out but not write half of it: YQ and YQ== both give "a", YQ= is refused,
// and a lone Y holds just 6 bits, too few for a byte.
TEST(DataUrls, DocumentsAndBytesOutsideImagesDecodeAsWell) {
    // Bytes that are no image still decode: a document, text, nothing.
    const struct {
        std::string href;
        std::optional<std::string> bytes;
        std::string mime_type;
    } cases[] = {
        {"data:image/svg+xml,%3Csvg%20xmlns='http://www.w3.org/2000/svg'/%3E",
         "<svg xmlns='http://www.w3.org/2000/svg'/>", "image/svg+xml"},
        {"data:,a%zzb%4", "a%zzb%4", ""},
        {"data:text/css;base64,", "", "text/css"},
        {"data:text/css;base64,YQ", "a", "text/css"},
        {"data:text/css;base64,YQ=", std::nullopt, ""},
        {"data:text/css;base64,YQ==", "a", "text/css"},
        {"data:text/css;base64,Y", std::nullopt, ""},
        {"data:a b/c,x", "x", ""},  // a type that does not parse is the unnamed one
        {"data:image/svg+xml;x=1,%E2%82%AC", "\xE2\x82\xAC", "image/svg+xml"},
    };
    for (const auto& c : cases) {
        const auto decoded = detail::decode_data_url(c.href);
        // Whether a URL decodes at all is settled first, and a mismatch ends the test here. Past
        // the check below, both optionals hold a value and can be dereferenced.
        ASSERT_EQ(decoded.has_value(), c.bytes.has_value()) << c.href;
        if (!decoded) continue;
        EXPECT_EQ(decoded->bytes, *c.bytes) << c.href;
        EXPECT_EQ(decoded->mime_type, c.mime_type) << c.href;
    }
}

// Only the type and the bytes have to survive being written and read again, not the spelling of
// the URL. An unnamed type must come back unnamed, and a literal percent sign, as in the bytes
// a<b>%zz, must not turn into an escape.
TEST(DataUrls, WrittenAnewTheyDecodeToTheSameTypeAndBytes) {
    // The literal is split after \x01 because a hex escape takes in every hex digit that follows:
    // joined to DATA, it would swallow the D and the A.
    const std::string cases[] = {"data:,a%3Cb%3e%zz", std::string(" \x01") + "DATA:text/xml,x\ty\nz\r ",
                                 "data:image/svg+xml;base64,PHN2Zy8+", "data:;base64,PHN2Zy8+",
                                 "data:text/plain;charset=utf-8,%E2%9C%93", "data:image/png," + percent_encoded(png_bytes())};
    for (const std::string& href : cases) {
        const auto read = detail::decode_data_url(href);
        ASSERT_TRUE(read) << href;
        const auto again = detail::decode_data_url(detail::write_data_url(read->mime_type, read->bytes));
        ASSERT_TRUE(again) << href;
        EXPECT_EQ(again->mime_type, read->mime_type) << href;
        EXPECT_EQ(again->bytes, read->bytes) << href;
    }
}
