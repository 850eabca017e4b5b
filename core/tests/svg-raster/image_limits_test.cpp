// Images declared larger than the image limits are refused before librsvg
// reads the drawing, wherever librsvg would load them from; images within
// the limits, and data URLs that hold no image, are left to librsvg.

#include "raster_support.hpp"
#include "image_headers.hpp"
#include "svg/raster/internal.hpp"
#include "svg/raster/screening.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

namespace raster = horavelle_core::svg::raster;
namespace detail = horavelle_core::svg::raster::detail;
using namespace raster_test;
using namespace image_headers;

namespace {

// The xlink prefix is declared on the root because some bodies use xlink:href, and an undeclared
// prefix would break XML's namespace rules. Nested documents get it too, since svg_url builds them
// with drawing().
constexpr std::string_view SIZE = R"(width="100" height="100" xmlns:xlink="http://www.w3.org/1999/xlink")";

std::string drawing(std::string_view body) { return svg(SIZE, body); }

// An SVG document holding `body`, as a data URL of this type.
std::string svg_url(std::string_view body, std::string_view mime_type = "image/svg+xml") {
    // The body becomes a whole document before it is encoded, so a result can go through image()
    // and back into svg_url() to put one document inside another.
    return data_url(mime_type, drawing(body));
}

std::string image(std::string_view url, std::string_view id = "photo") {
    return fmt::format(R"(<image id="{}" width="9" height="9" href="{}"/>)", id, detail::escaped_attribute(url));
}

// Compresses in a single call. INPUT_AT_END makes the converter finish the gzip stream, and the
// extra 4096 bytes leave room for header and trailer when short input hardly shrinks. The error
// argument is null, so a failed or partial conversion shows in the check that all input was read.
std::string gzipped(std::string_view bytes) {
    GZlibCompressor* compressor = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP, 9);
    std::string out(bytes.size() + 4096, '\0');
    gsize read = 0, written = 0;
    g_converter_convert(G_CONVERTER(compressor), bytes.data(), bytes.size(), out.data(), out.size(),
                        G_CONVERTER_INPUT_AT_END, &read, &written, nullptr);
    g_object_unref(compressor);
    EXPECT_EQ(read, bytes.size());
    out.resize(written);
    return out;
}

// For text only: c_str() ends at the first zero byte, so binary data goes through
// every_byte_escaped instead. No reserved characters are let through, so a '#' in the text is
// escaped and cannot start the fragment early.
std::string percent_escaped(const std::string& text) {
    std::unique_ptr<char, decltype(&g_free)> escaped(g_uri_escape_string(text.c_str(), nullptr, FALSE), &g_free);
    return escaped.get();
}

std::string every_byte_escaped(std::string_view bytes) {
    std::string out;
    // The cast matters where char is signed: the PNG's first byte 0x89 must come out as %89, but
    // as a negative char it would be formatted as -77.
    for (const char c : bytes) out += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    return out;
}

// An accepted drawing gives an empty string, so comparing the result with an expected message also
// fails when nothing was refused.
std::string refusal(const std::string& text) {
    auto tree = raster::parse_svg_tree(text);
    return tree ? std::string() : tree.error();
}

// The drawing's images declared 48000 x 40000, in a group of an SVG document.
const std::string INNER = fmt::format(R"~(<g id="inner">{}</g>)~", image(data_url("image/png", png(48000, 40000)), "deep"));

}  // namespace

// The cases reach a too-large image by different routes: directly, or through nested documents,
// style sheets and inclusions. Where the image is in a nested document its own id is "deep", yet
// the message names the element or instruction of the outer drawing that brings the document in.
TEST(ImageLimits, AnImageDeclaredTooLargeIsRefusedWhereverLibrsvgWouldLoadIt) {
    const std::string huge = data_url("image/png", png(48000, 40000));
    const struct {
        std::string name;
        std::string text;
        std::string named;  // how the message names what brings the image in
        // Cases that leave this out expect the size used by `huge` and INNER. The others have one
        // long side and few pixels, such as 65500 x 20 = 1310000, so the limit on a side alone
        // must refuse them.
        std::string size = "48000 x 40000";
    } cases[] = {
        {"image, PNG", drawing(image(huge)), "Element 'photo'"},
        {"image, JPEG", drawing(image(data_url("image/jpeg", jpeg(65500, 20)))), "Element 'photo'", "65500 x 20"},
        {"image, GIF", drawing(image(data_url("image/gif", gif(20, 65535)))), "Element 'photo'", "20 x 65535"},
        {"image, SVG", drawing(image(data_url("image/svg+xml", svg(30000, 300)))), "Element 'photo'", "30000 x 300"},
        {"image, type guessed", drawing(image(data_url("", png(48000, 40000)))), "Element 'photo'"},
        {"image in an ICNS image", drawing(image(data_url("image/x-icns", icns_holding(png(48000, 40000))))),
         "Element 'photo'"},
        {"image without an id, in its older path attribute",
         drawing(fmt::format("<g>\n  <image width=\"9\" height=\"9\" path=\"{}\"/></g>", huge)),
         "Element <image> at line 2, column 3"},
        {"feImage",
         drawing(fmt::format(R"~(<filter id="f"><feImage id="fe" xlink:href="{}"/></filter><rect width="9" height="9" filter="url(#f)"/>)~",
                             huge)),
         "Element 'fe'"},
        {"use of an external document", drawing(fmt::format(R"~(<use id="u" href="{}#inner"/>)~", svg_url(INNER))),
         "Element 'u'"},
        {"use of an external document in percent-escapes",
         drawing(fmt::format(R"(<use id="u" href="data:image/svg+xml,{}#inner"/>)",
                             detail::escaped_attribute(percent_escaped(drawing(INNER))))),
         "Element 'u'"},
        {"feImage of an external document's element",
         drawing(fmt::format(R"~(<filter id="f"><feImage id="fe" href="{}#inner"/></filter><rect width="9" height="9" filter="url(#f)"/>)~",
                             svg_url(INNER))),
         "Element 'fe'"},
        {"paint from an external document",
         drawing(fmt::format(R"~(<rect id="r" width="9" height="9" fill="url({}#inner) red"/>)~", svg_url(INNER))),
         "Element 'r'"},
        {"mask in a style attribute",
         drawing(fmt::format(R"~(<rect id="r" width="9" height="9" style="mask: url(&quot;{}#inner&quot;)"/>)~",
                             svg_url(INNER))),
         "Element 'r'"},
        {"marker in a style sheet",
         drawing(fmt::format(R"~(<style id="css">path {{ marker-start: url({}#inner) }}</style>)~", svg_url(INNER))),
         "Element 'css'"},
        {"a style sheet that a style sheet imports",
         drawing(fmt::format(R"(<style id="css">@import "{}";</style>)",
                             data_url("text/css", fmt::format("g {{ filter: url({}#inner) }}", svg_url(INNER))))),
         "Element 'css'"},
        {"an image inside an SVG image", drawing(image(svg_url(INNER))), "Element 'photo'"},
        {"an image inside a compressed SVG image", drawing(image(data_url("image/svg+xml", gzipped(drawing(INNER))))),
         "Element 'photo'"},
        {"an image inside an SVG image in UTF-16",
         drawing(image(data_url("image/svg+xml", std::string("\xFF\xFE", 2) + [] {
                                    std::string wide;
                                    // A zero byte after each ASCII character gives UTF-16 with the
                                    // low byte first, as the FF FE mark in front announces: '<'
                                    // becomes 3C 00. Text beyond ASCII would need a real
                                    // conversion.
                                    for (const char c : "<?xml version='1.0' encoding='UTF-16'?>" + drawing(INNER)) {
                                        wide += c;
                                        wide += '\0';
                                    }
                                    return wide;
                                }()))),
         "Element 'photo'"},
        {"XML included in place",
         drawing(fmt::format(R"(<xi:include id="x" xmlns:xi="http://www.w3.org/2001/XInclude" href="{}"/>)",
                             svg_url(INNER, "application/xml"))),
         "Element 'x'"},
        {"an xml-stylesheet instruction",
         fmt::format("\n  <?xml-stylesheet type=\"text/css\" href=\"{}\"?>{}",
                     data_url("text/css", fmt::format("g {{ fill: url({}#inner) }}", svg_url(INNER))), drawing("")),
         "The style sheet instruction at line 2, column 3"},
    };
    for (const auto& c : cases) {
        const std::string message = refusal(c.text);
        // rfind with a start of 0 can match only at the beginning, so a result of 0 means that the
        // message starts with this prefix.
        EXPECT_EQ(message.rfind(fmt::format("{} draws an image of {} pixels, more than the {} pixels a side", c.named,
                                            c.size, raster::MAX_IMAGE_SIDE),
                                0),
                  0u)
            << c.name << ": " << message;
    }
}

TEST(ImageLimits, ImagesWithinTheLimitsAndUrlsWithoutImagesAreLeftToLibrsvg) {
    const std::string at_limit = data_url("image/png", png(raster::MAX_IMAGE_SIDE, 1024));
    // The two halves have 8388608 pixels each and 16777216 together, exactly the total allowed.
    // They must be different images, because a repeated image counts once and the sum would not be
    // reached.
    const std::string half = data_url("image/png", png(4096, 2048));
    const std::string other_half = data_url("image/gif", gif(2048, 4096));
    const std::string huge = data_url("image/png", png(48000, 40000));
    const struct {
        std::string name;
        std::string body;
    } left[] = {
        {"one image of all the pixels a drawing may have", image(at_limit)},
        {"two images that share them", image(half) + image(other_half, "b")},
        {"the same image many times counts once", image(half) + image(half, "b") + image(half, "c") +
                                                      fmt::format(R"~(<use href="{}#inner"/>)~", svg_url(image(half)))},
        {"in the face's own metadata, which librsvg never sees",
         fmt::format("<metadata><horavelle/>{}</metadata>", image(huge))},
        {"an image href with a fragment loads nothing",
         image("data:image/png," + every_byte_escaped(png(48000, 40000)) + "#frag")},
        {"a type that no loader takes", image(data_url("text/plain", png(48000, 40000)))},
        {"broken base64", image("data:image/png;base64,*" + huge.substr(huge.find(',') + 1))},
        {"an SVG that is no XML", image(data_url("image/svg+xml", "hello, world"))},
        {"an external document that is no XML", fmt::format(R"(<use href="{}#inner"/>)", huge)},
        {"a reference to the drawing's own element", R"(<g id="inner"/><use href="#inner"/>)"},
        {"a style sheet that is no CSS", fmt::format(R"(<style>@import "{}";</style>)", huge)},
        {"text included in place",
         fmt::format(R"(<text><xi:include xmlns:xi="http://www.w3.org/2001/XInclude" parse="text" href="{}"/></text>)",
                     svg_url(INNER))},
    };
    for (const auto& c : left) {
        const auto tree = raster::parse_svg_tree(drawing(c.body));
        // tree.error() is evaluated only if the expectation fails, which is when there is an error
        // to read.
        EXPECT_TRUE(tree) << c.name << ": " << tree.error();
    }

    // These go one step beyond the accepted cases above. The first is over on its side alone. In
    // the second the 1 x 1 image takes the total to 16777217, and the message names 'c', which
    // crosses the limit, not the large images before it.
    const struct {
        std::string name;
        std::string body;
        std::string message;
    } refused[] = {
        {"a side one pixel too long", image(data_url("image/png", png(raster::MAX_IMAGE_SIDE + 1, 1))),
         fmt::format("Element 'photo' draws an image of {} x 1 pixels, more than the {} pixels a side that an image "
                     "may have",
                     raster::MAX_IMAGE_SIDE + 1, raster::MAX_IMAGE_SIDE)},
        {"one pixel more in all", image(half) + image(other_half, "b") + image(data_url("image/png", png(1, 1)), "c"),
         fmt::format("Element 'c' draws an image of 1 x 1 pixels, which brings the drawing's images to {} pixels, "
                     "more than the {} they may have together",
                     raster::MAX_DRAWING_IMAGE_PIXELS + 1, raster::MAX_DRAWING_IMAGE_PIXELS)},
    };
    for (const auto& c : refused) EXPECT_EQ(refusal(drawing(c.body)), c.message) << c.name;
}

TEST(ImageLimits, NestedDocumentsAreReadWithinBounds) {
    // A document the reader cannot read, though librsvg would: its images cannot be checked.
    const std::string entity_markup = "<!DOCTYPE svg [<!ENTITY i '" + image(data_url("image/png", png(8, 8))) +
                                      "'>]><svg xmlns='http://www.w3.org/2000/svg'>&i;</svg>";
    // The 8 x 8 image is well within the limits, so the refusal comes from the entity that holds
    // it. The entity's value is in single quotes because image() writes its attributes in double
    // quotes.
    EXPECT_EQ(refusal(drawing(image(data_url("image/svg+xml", entity_markup)))).rfind(
                  "Element 'photo' brings in a document that cannot be read: elements inside an entity's replacement "
                  "text are not supported at line 1",
                  0),
              0u);

    // SVG images nested one level more than the limit.
    std::string nested = image(data_url("image/png", png(4, 4)));
    // The loop runs once more than the limit: for a limit of 2, levels 0, 1 and 2 wrap the picture
    // in three documents. The 4 x 4 picture is small, so its size cannot be what refuses the
    // drawing.
    for (std::uint32_t level = 0; level <= raster::MAX_NESTED_DOCUMENT_DEPTH; ++level) nested = image(svg_url(nested));
    EXPECT_EQ(refusal(drawing(nested)), fmt::format("Element 'photo' brings in documents nested more than {} levels deep",
                                                    raster::MAX_NESTED_DOCUMENT_DEPTH));

    // A compressed document that unpacks to more than the drawing may hold.
    const std::string padding(raster::NESTED_DOCUMENT_BYTES_ALLOWANCE + (std::size_t{1} << 20), ' ');
    // The padding is one MiB more than the allowance, yet a run of equal bytes compresses to very
    // little, so the drawing's own text stays small and the limit is passed only on unpacking.
    const std::string bomb = data_url("image/svg+xml", gzipped(drawing("<g>" + padding + "</g>")));
    const std::string text = drawing(image(bomb));
    EXPECT_EQ(refusal(text).rfind("Element 'photo' brings in documents, style sheets and images of more than", 0), 0u)
        << refusal(text);
    // A digit's value, written into a text element, moves nothing of that
    // budget: each value's drawing meets the face's own.
    const auto with_digits = [&](std::string_view digits) {
        return drawing(fmt::format(R"~(<text id="d">{}</text>)~", digits) + image(bomb));
    };
    // Whole messages are compared, so an amount in them that moved with the nine extra digits
    // would fail here.
    EXPECT_EQ(refusal(with_digits("0")), refusal(with_digits("0000000000")));
}

// Calls screen_images directly with a callback, on a tree that parse_svg_tree has accepted.
// Documents come in through an image, a use and an inclusion, and the included one holds a further
// image. Each has a letter of its own, so `seen` records which were handed over and in what order.
TEST(ImageLimits, EveryNestedDocumentIsHandedToTheCheck) {
    const std::string text =
        drawing(image(svg_url(R"~(<text id="a">A</text>)~"), "svg-image") +
                fmt::format(R"~(<use id="u" href="{}#b"/>)~", svg_url(R"~(<text id="b">B</text>)~")) +
                fmt::format(R"(<xi:include id="x" xmlns:xi="http://www.w3.org/2001/XInclude" href="{}"/>)",
                            svg_url(fmt::format(R"~(<text id="c">C</text>{})~", image(svg_url(R"~(<text id="d">D</text>)~"))))));
    auto tree = raster::parse_svg_tree(text);
    ASSERT_TRUE(tree) << tree.error();

    std::vector<std::string> seen;
    const auto check = [&](const detail::NestedDocument& nested) -> std::expected<void, std::string> {
        const auto& document = nested.document;
        for (const auto& node : document.nodes()) {
            if (node.is_element() && node.local_name == "text") {
                // children[0] is the text node, as each text element here holds just one letter.
                // It is recorded before the refusal below, so D is in the list although its check
                // fails.
                seen.push_back(fmt::format("{}: {}", nested.origin, document.node(node.children[0]).text));
            }
        }
        // Matches only D's own document: inside C's document D is still base64, which has neither
        // '>' nor '<'.
        if (nested.text.find(">D<") != std::string_view::npos) return std::unexpected(std::string("no D"));
        return {};
    };
    EXPECT_EQ(detail::screen_images(tree->impl(), check), std::unexpected(std::string("no D")));
    // A document comes before the one nested in it, C before D. The image that holds D has the id
    // "photo", but the origin is still 'x', the element of the outer drawing.
    EXPECT_EQ(seen, (std::vector<std::string>{"Element 'svg-image': A", "Element 'u': B", "Element 'x': C",
                                              "Element 'x': D"}));
}
