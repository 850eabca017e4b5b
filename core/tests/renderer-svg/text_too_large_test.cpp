// A face whose text librsvg could not lay out fails with the message that
// names it, on each way the renderer reads the drawing, and never reaches
// librsvg's text layout.

#include "renderer-svg/renderer_support.hpp"

#include <gtest/gtest.h>

namespace {

using namespace renderer_svg_test;

const std::string TOO_LARGE = "Element 'title' has text too large to lay out (font size 2e+07)";

std::string with_title(std::string face, std::string_view where, std::string_view metadata_from = "",
                       std::string_view metadata_to = "") {
    face.insert(face.find(where) + where.size(), R"(<text id="title" y="100" font-size="2e7">12</text>)");
    if (!metadata_from.empty()) face.replace(face.find(metadata_from), metadata_from.size(), metadata_to);
    return face;
}

}  // namespace

TEST(SvgRendererText, TextTooLargeToLayOutFailsTheFaceWithItsMessage) {
    // In the background or in a hand: the preparation's parse refuses it.
    for (const std::string_view where : {R"(<rect id="dial" width="400" height="200" fill="#204060"/>)",
                                         R"(<g id="hand">)", R"(<g id="s_0">)"}) {
        auto world = std::make_shared<World>();
        wgpu::Instance instance = recording_instance(800, 600);
        auto made = sr::SvgClockRenderer::create(with_title(TEST_FACE, where),
                                                 std::make_shared<TestWindow>(WindowSize{800, 600}), {},
                                                 services_of(world, instance));
        ASSERT_TRUE(made) << made.error().message;
        world->run_job();
        auto poll = sr::SvgClockRenderer::finish_preparation(*made);
        ASSERT_TRUE(std::holds_alternative<sr::PreparationError>(poll)) << where;
        EXPECT_EQ(std::get<sr::PreparationError>(poll).message, "Failed to parse SVG: " + TOO_LARGE) << where;
    }
    // A hand turning about a marker: the metadata's look-up of the marker
    // refuses it while the face is built.
    auto world = std::make_shared<World>();
    wgpu::Instance instance = recording_instance(800, 600);
    auto made = sr::SvgClockRenderer::create(
        with_title(TEST_FACE, R"(<g id="hand">)", R"(<rotate id="hand" value="$second * 6"/>)",
                   R"(<rotate id="hand" value="$second * 6" pivot="title"/>)"),
        std::make_shared<TestWindow>(WindowSize{800, 600}), {}, services_of(world, instance));
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().message, "Failed to parse SVG for markers: " + TOO_LARGE);
}
