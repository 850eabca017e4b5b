// The hand: its transform uniform and what the shader samples with it, the
// pivot and aspect from a preparation, and what it asks of the GPU.

#include "element_support.hpp"

#include "horavelle_core/renderer/svg/element_hand.hpp"

#include <cmath>

using namespace element_test;

namespace {

std::unique_ptr<el::HandRenderer> make_hand(parser::ClockElement element) {
    auto made = el::HandRenderer::create(std::move(element));
    EXPECT_TRUE(made.has_value()) << made.error();
    return std::move(*made);
}

}  // namespace

TEST(HandUniform, HoldsTheTurnThenPivotAndAspect) {
    // The cosine and the sine of 45 degrees.
    const float h = std::sqrt(0.5f);
    const struct {
        float angle;
        float c, s;  // cos and sin of r = -angle
    } cases[] = {{0, 1, 0}, {45, h, -h}, {90, 0, -1}};
    for (const auto& c : cases) {
        // Twenty floats, the 80 bytes of the transform buffer: four groups of four for the turn,
        // then pivot x, pivot y, aspect and a zero. At 90 degrees r is -90, so the first group
        // starts 0, 1 and the second -1, 0.
        const auto m = floats_of(el::hand_transform_bytes(c.angle, 0.25f, 0.75f, 2.0f));
        ASSERT_EQ(m.size(), 20u);
        const std::vector<float> expected{c.c, -c.s, 0, 0, c.s, c.c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0.25f, 0.75f, 2, 0};
        for (std::size_t i = 0; i < 20; ++i) EXPECT_NEAR(m[i], expected[i], 1e-6f) << c.angle << " at " << i;
    }
    // r is the 32-bit product with the float nearest to -pi/180.
    const auto m = floats_of(el::hand_transform_bytes(30, 0.5f, 0.5f, 1));
    // Compared exactly, unlike the table above, so computing the angle in double or with another
    // constant could change the last bit and fail here. For 30 degrees the values are about 0.866
    // and -0.5.
    EXPECT_EQ(m[0], std::cos(30.0f * -0.017453292f));
    EXPECT_EQ(m[4], std::sin(30.0f * -0.017453292f));
}

TEST(HandUniform, TurnsTheSampledPictureClockwiseInSquarePixels) {
    // Where the screen point (u, v) samples the picture: a hand drawn pointing
    // up from the pivot is seen pointing right at 90, down-right at 45.
    const struct {
        float angle, aspect, u, v;
        float sample_u, sample_v;
    } cases[] = {
        {0, 1, 0.75f, 0.5f, 0.75f, 0.5f},
        {90, 1, 0.75f, 0.5f, 0.5f, 0.25f},
        {90, 1, 0.5f, 0.75f, 0.75f, 0.5f},
        {45, 1, 0.5f + 0.25f * std::sqrt(0.5f), 0.5f - 0.25f * std::sqrt(0.5f), 0.5f, 0.25f},
        {180, 1, 0.5f, 0.75f, 0.5f, 0.25f},
        {-90, 1, 0.25f, 0.5f, 0.5f, 0.25f},
        // A face twice as wide as high: a quarter of the height up becomes an
        // eighth of the width to the right, the same number of pixels.
        {90, 2, 0.625f, 0.5f, 0.5f, 0.25f},
    };
    for (const auto& c : cases) {
        // The pivot is the middle, and v grows downwards. At 90 degrees the screen point (0.75,
        // 0.5), a quarter to the right, samples (0.5, 0.25), a quarter above the pivot. With
        // aspect 2 an offset of 0.125 in u counts as 0.25 in units of the height, so (0.625, 0.5)
        // samples that same place.
        const auto uniform = el::hand_transform_bytes(c.angle, 0.5f, 0.5f, c.aspect);
        const auto [su, sv] = el::hand_sample_point(uniform, c.u, c.v);
        EXPECT_NEAR(su, c.sample_u, 1e-5f) << c.angle << " aspect " << c.aspect;
        EXPECT_NEAR(sv, c.sample_v, 1e-5f) << c.angle << " aspect " << c.aspect;
    }
}

TEST(HandRenderer, PivotAndAspectComeFromTheDrawing) {
    Recording r;
    Pass pass;  // a 200 x 100 drawing fitted into 400 x 300: 400 x 200
    const struct {
        std::optional<parser::Point> centre;
        float pivot_x, pivot_y;
    } cases[] = {
        {std::nullopt, 0.5f, 0.5f}, {parser::Point{50, 25}, 0.25f, 0.25f}, {parser::Point{100, 50}, 0.5f, 0.5f}};
    for (const auto& c : cases) {
        auto renderer = make_hand(hand("hand", "90", c.centre));
        // Until a preparation has seen a drawing, the pivot is the middle and the aspect is 1,
        // even when the element names a centre.
        EXPECT_EQ(renderer->pivot(), (std::array<float, 2>{0.5f, 0.5f}));
        EXPECT_EQ(renderer->aspect(), 1.0f);
        ASSERT_TRUE(renderer->prepare(pass.context(r)).has_value());
        // The pivot is the centre as a share of the drawing's size: (50 / 200, 25 / 100) is (0.25,
        // 0.25). No centre and a centre at (100, 50) come to the same. The aspect is width over
        // height of the fitted picture, 400 / 200.
        EXPECT_EQ(renderer->pivot(), (std::array<float, 2>{c.pivot_x, c.pivot_y}));
        EXPECT_EQ(renderer->aspect(), 2.0f);
    }
}

TEST(HandRenderer, MakesItsObjectsAndWritesTheUniformEveryFrame) {
    Recording r;
    Pass pass;
    auto renderer = make_hand(hand("hand", "90", parser::Point{50, 25}));
    ASSERT_TRUE(renderer->prepare(pass.context(r)).has_value());
    EXPECT_EQ(r.labels(wgpu::EventKind::CreateTexture), std::vector<std::string>{"hand Texture"});
    // The texture has the size of the fitted drawing, 400 x 200, not that of the 400 x 300 window.
    EXPECT_EQ(r.events(wgpu::EventKind::CreateTexture, "hand Texture")[0].text,
              "create_texture 'hand Texture' 400x200 Rgba8Unorm usage=0x6");
    EXPECT_EQ(r.events(wgpu::EventKind::CreateBuffer, "hand Transform Buffer")[0].text,
              "create_buffer 'hand Transform Buffer' size=80 usage=0x48");
    ASSERT_EQ(r.events(wgpu::EventKind::CreateBindGroup, "hand Transform Bind Group").size(), 1u);

    r.recorder->clear();
    renderer->update(r.queue, at_second(0));
    renderer->update(r.queue, at_second(0));
    const auto writes = r.events(wgpu::EventKind::WriteBuffer, "hand Transform Buffer");
    // Both updates are for the same second and the angle is constant, yet each writes the buffer:
    // a write is not skipped when nothing changed.
    ASSERT_EQ(writes.size(), 2u);
    const auto expected = el::hand_transform_bytes(90, 0.25f, 0.25f, 2.0f);
    for (const auto& w : writes) {
        EXPECT_EQ(w.text, "write_buffer 'hand Transform Buffer' offset=0 size=80");
        EXPECT_EQ(w.data, std::vector<std::uint8_t>(expected.begin(), expected.end()));
    }

    // A hand sets no vertex buffer, unlike a glyph, so it draws with the quad the pass has bound.
    // Its turn happens in the shader through group 1.
    EXPECT_EQ(r.pass_commands(*renderer),
              (std::vector<std::string>{
                  "set_bind_group 0 'texture_bind_group' offsets=[]",
                  "set_bind_group 1 'hand Transform Bind Group' offsets=[0]",
                  "draw_indexed indices=6 instances=1 first_index=0 base_vertex=0 first_instance=0",
              }));
}

TEST(HandRenderer, AngleOfEachKindOfValue) {
    Recording r;
    Pass pass;
    const struct {
        const char* formula;
        float angle;
    } cases[] = {{"$second * 6", 180},      {"true", 1}, {"false", 0}, {"#ff0000", 0},
                 {"1 / ($second - 30)", 0}, {"-90", -90}};
    // At second 30 the first formula gives 180. Booleans count as 1 and 0, while a colour and a
    // division by zero both give 0 instead of stopping the hand. A negative angle is passed on as
    // it is, not turned into 270.
    for (const auto& c : cases) {
        auto renderer = make_hand(hand("hand", c.formula));
        ASSERT_TRUE(renderer->prepare(pass.context(r)).has_value());
        r.recorder->clear();
        renderer->update(r.queue, at_second(30));
        const auto writes = r.events(wgpu::EventKind::WriteBuffer, "hand Transform Buffer");
        ASSERT_EQ(writes.size(), 1u) << c.formula;
        const auto expected = el::hand_transform_bytes(c.angle, 0.5f, 0.5f, 2.0f);
        EXPECT_EQ(writes[0].data, std::vector<std::uint8_t>(expected.begin(), expected.end())) << c.formula;
    }
}

TEST(HandRenderer, FrequentUpdatesOnlyForMilliseconds) {
    // The answer comes from the formula alone, so it is known for a renderer that has not been
    // prepared.
    EXPECT_TRUE(make_hand(hand("hand", "($second + $millisecond / 1000) * 6"))->needs_frequent_updates());
    EXPECT_FALSE(make_hand(hand("hand", "$second * 6"))->needs_frequent_updates());
}

TEST(HandRenderer, AFailedPrepareKeepsWhatItHad) {
    Recording r;
    Pass first;
    auto renderer = make_hand(hand("hand", "90", parser::Point{50, 25}));
    ASSERT_TRUE(renderer->prepare(first.context(r)).has_value());

    const struct {
        const char* svg;
        const char* error;
    } cases[] = {
        {R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"/>)", "Element 'hand' not found in SVG"},
        {R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><rect id="hand" width="5" height="5"/></svg>)",
         "Element 'hand' must be a group <g>"},
        {R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><g id="hand"/></svg>)",
         "Element 'hand' has no visible area"},
    };
    // The three drawings lack the group, have the id on something else, or have an empty group.
    // They are tried in turn on the same renderer, so each failure must leave it intact for the
    // next.
    for (const auto& c : cases) {
        Pass other{c.svg};
        auto failed = renderer->prepare(other.context(r));
        ASSERT_FALSE(failed.has_value());
        EXPECT_EQ(failed.error(), c.error);
        EXPECT_EQ(renderer->pivot(), (std::array<float, 2>{0.25f, 0.25f}));
        // These drawings are square and would give an aspect of 1; the 2 shows that the old value
        // was not overwritten before the failure.
        EXPECT_EQ(renderer->aspect(), 2.0f);
        EXPECT_EQ(r.pass_commands(*renderer).size(), 3u);
    }
}

TEST(HandRenderer, HandsOfOneGroupShareItsPictureAndTurnEachByItsOwnAngle) {
    Recording r;
    Pass pass;
    const char* angles[] = {"0", "90", "-45"};
    std::vector<std::unique_ptr<el::HandRenderer>> hands;
    for (const char* angle : angles) hands.push_back(make_hand(hand("hand", angle)));
    hands.push_back(make_hand(hand("num", "90")));
    for (auto& h : hands) ASSERT_TRUE(h->prepare(pass.context(r)).has_value());
    EXPECT_EQ(r.labels(wgpu::EventKind::CreateTexture), (std::vector<std::string>{"hand Texture", "num Texture"}));
    // Two pictures but four buffers: hands of one group share the texture, while each keeps its
    // own transform, or the last one updated would turn all the others.
    EXPECT_EQ(r.recorder->events_of(wgpu::EventKind::CreateBuffer).size(), 4u);
    EXPECT_EQ(pass.pictures->size(), 2u);

    r.recorder->clear();
    for (std::size_t i = 0; i < 3; ++i) {
        hands[i]->update(r.queue, at_second(0));
        EXPECT_EQ(hands[i]->aspect(), 2.0f);
        const auto writes = r.events(wgpu::EventKind::WriteBuffer, "hand Transform Buffer");
        // The three hands have equally labelled buffers and the recorder is not cleared in
        // between, so the writes add up and the newest is at the back.
        ASSERT_EQ(writes.size(), i + 1);
        const auto expected = el::hand_transform_bytes(std::stof(angles[i]), 0.5f, 0.5f, 2.0f);
        EXPECT_EQ(writes.back().data, std::vector<std::uint8_t>(expected.begin(), expected.end())) << angles[i];
    }
}
