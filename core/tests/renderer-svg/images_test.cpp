// A face with an image declared too large fails with a message that names
// the image, whichever part of the face draws it.

#include "renderer-svg/renderer_support.hpp"
#include "svg-raster/image_headers.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

using namespace renderer_svg_test;

// Why the face cannot be shown: the error of building it, or of preparing it.
std::string face_failure(const std::string& svg) {
    // The world stays alive in this function until the poll is done: the spawn service holds it
    // only weakly, and a job handed over after its end would be lost.
    auto world = std::make_shared<World>();
    auto instance = recording_instance(800, 600);
    auto made = sr::SvgClockRenderer::create(svg, std::make_shared<TestWindow>(WindowSize{800, 600}), {},
                                             services_of(world, instance));
    // A face may be refused while it is built; its message is then the answer and no job is run.
    if (!made) return made.error().message;
    // All jobs must run before the poll, since it is asked only once. Jobs that a running job adds
    // are run too, because the queue is read again after each one.
    world->run_all();
    auto poll = sr::SvgClockRenderer::finish_preparation(*made);
    // Any other outcome of the poll falls through to the empty string, which no case below
    // expects, so a face that is not refused fails the test.
    if (const auto* failed = std::get_if<sr::PreparationError>(&poll)) return failed->message;
    return {};
}

}  // namespace

TEST(SvgRendererImages, AFaceWithAnImageDeclaredTooLargeFailsWithItsName) {
    // The element asks for 20 by 20 units, so the 48000 x 40000 in the message can only come from
    // the image data, not from the attributes.
    const std::string img = fmt::format(R"(<image id="img" width="20" height="20" href="{}"/>)",
                                        image_headers::data_url("image/png", image_headers::png(48000, 40000)));
    const std::string refusal =
        "Element 'img' draws an image of 48000 x 40000 pixels, more than the 16384 pixels a side that an image may have";
    // Each row puts the same image into another part of the face. The prefix tells which reading
    // of the drawing met it: the one for markers in the glyph set and marker rows, the plain one
    // elsewhere.
    const struct {
        std::string part;
        std::string metadata;
        std::string body;
        std::string prefix;
    } cases[] = {
        {"background", "", img, "Failed to parse SVG: "},
        {"hand", R"(<rotate id="hand" value="$second * 6"/>)", R"(<g id="hand"><rect width="4" height="40"/>)" + img + "</g>",
         "Failed to parse SVG: "},
        {"digit", R"(<text id="digit" value="$minute"/>)", R"(<g id="digit"><text y="20">0</text>)" + img + "</g>",
         "Failed to parse SVG: "},
        {"glyph set", R"(<sprite id="glyphs" value="$second % 2" glyphs="gl" at="spot"/>)",
         R"(<g id="gl_0">)" + img + R"(</g><g id="gl_1"><circle r="5"/></g><circle id="spot" cx="50" cy="50" r="1"/>)",
         "Failed to parse SVG for markers: "},
        {"sprite", R"(<sprite id="spr" value="$second % 2"/>)",
         R"(<g id="spr"><g id="spr_0">)" + img + R"(</g><g id="spr_1"><circle r="5"/></g></g>)", "Failed to parse SVG: "},
        {"marker", R"(<rotate id="hand" value="$second * 6" pivot="pin"/>)",
         R"(<g id="hand"><rect width="4" height="40"/></g><g id="pin"><circle cx="50" cy="50" r="2"/>)" + img + "</g>",
         "Failed to parse SVG for markers: "},
    };
    for (const auto& c : cases) {
        const std::string svg = fmt::format(
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><metadata><horavelle>{}</horavelle></metadata>{}</svg>)",
            c.metadata, c.body);
        // The whole message is compared, so a changed prefix, element name or limit shows up, and
        // the part names the row.
        EXPECT_EQ(face_failure(svg), c.prefix + refusal) << c.part;
    }
}
