// Element renderers drawn with OpenGL (offscreen), read back, checked at a few
// pixels and saved as PNG files for a look.

#include "element_support.hpp"

#include "horavelle_core/renderer/svg/element_badge.hpp"
#include "horavelle_core/renderer/svg/element_digit.hpp"
#include "horavelle_core/renderer/svg/element_glyph.hpp"
#include "horavelle_core/renderer/svg/element_hand.hpp"
#include "renderer-gpu/gl_target.hpp"

using namespace element_test;
using namespace std::chrono_literals;
using renderer_gpu_test::GlTarget;
using renderer_gpu_test::Rgba;
using renderer_gpu_test::texel;

namespace {

// Draws the renderers the way the clock pass does: the shared quad of the
// fitted rectangle, then each renderer with its pipeline, over black.
wgpu::Image draw(GlTarget& gl, const rg::GpuPipelines& pipelines, const Pass& pass,
                 const std::vector<el::ElementRenderer*>& renderers, TimeOfDay time) {
    (void)gl.queue.write_buffer(
        pipelines.vertex_buffer, 0,
        rg::fitted_quad_bytes(pass.fitted.width, pass.fitted.height, pass.window.width, pass.window.height));
    for (auto* renderer : renderers) renderer->update(gl.queue, time);
    auto frame = gl.surface.current_texture();
    EXPECT_TRUE(frame.has_value()) << frame.error();
    const auto view = frame->texture.create_view();
    auto encoder = gl.device.create_command_encoder("Test Encoder");
    {
        auto rp = encoder.begin_render_pass({"Test Pass", {{view, wgpu::LoadOp::Clear, {0, 0, 0, 1}}}});
        rp.set_index_buffer(pipelines.index_buffer, wgpu::IndexFormat::Uint16);
        for (auto* renderer : renderers) {
            rp.set_vertex_buffer(0, pipelines.vertex_buffer);
            rp.set_pipeline(renderer->uses_dynamic_pipeline() ? pipelines.dynamic_pipeline : pipelines.static_pipeline);
            renderer->render(rp, time);
        }
    }
    gl.queue.submit(encoder.finish());
    auto image = gl.device.read_back(view);
    EXPECT_TRUE(image.has_value()) << image.error();
    frame->present();
    return image ? *image : wgpu::Image{};
}

void expect_near(const Rgba& got, const Rgba& want, int tolerance, const char* where) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], want[c], tolerance) << where << " channel " << c;
}

}  // namespace

TEST(ElementsOnGl, HandAt90DegreesPointsRightAndTheBadgeSitsBelow) {
    GlTarget gl(800, 600);
    REQUIRE_GL(gl);
    const auto pipelines = rg::create_pipelines(gl.device, gl.format);
    // The 200 x 100 face fitted into a box of 720 x 540: 720 x 360 at (40, 120), 3.6 pixels per unit.
    Pass pass{std::string(FACE_SVG), {800, 600}, {720, 540}};
    const auto context = pass.context(gl.device, gl.queue, pipelines);
    auto hand_renderer = *el::HandRenderer::create(hand("hand", "90"));
    el::BadgeRenderer badge;
    ASSERT_TRUE(hand_renderer->prepare(context).has_value());
    ASSERT_TRUE(badge.prepare(context).has_value());

    const auto image = draw(gl, pipelines, pass, {hand_renderer.get(), &badge}, at_second(0));
    ASSERT_EQ(image.width, 800u);
    renderer_gpu_test::save_png(image, "element-hand-90.png");

    // Drawn from (400, 300) up to (400, 156); turned, it reaches to (544, 300).
    expect_near(texel(image, 480, 300), {255, 0, 0, 255}, 2, "on the turned hand");
    expect_near(texel(image, 530, 300), {255, 0, 0, 255}, 2, "near its tip");
    expect_near(texel(image, 400, 220), {0, 0, 0, 255}, 0, "where it was drawn");
    expect_near(texel(image, 320, 300), {0, 0, 0, 255}, 0, "opposite its tip");
    expect_near(texel(image, 480, 260), {0, 0, 0, 255}, 0, "beside it");

    // The badge: 79 x 11 pixels at (361, 580), inside the 30-pixel margin below the box.
    const auto g = el::badge_geometry(800, 600, 540, 804, 112);
    EXPECT_EQ(g.width, 79u);
    EXPECT_EQ(g.height, 11u);
    int badge_pixels = 0, elsewhere = 0;
    for (std::uint32_t y = 0; y < 600; ++y) {
        for (std::uint32_t x = 0; x < 800; ++x) {
            const auto p = texel(image, x, y);
            const bool lit = p[0] + p[1] + p[2] > 30;
            const bool inside = x >= 361 && x < 440 && y >= 580 && y < 591;
            if (lit && inside) ++badge_pixels;
            if (lit && !inside && y > 420) ++elsewhere;
        }
    }
    EXPECT_GT(badge_pixels, 79 * 11 / 3);
    EXPECT_EQ(elsewhere, 0);
}

TEST(ElementsOnGl, GlyphFadeAtHalfProgressMixesBothGlyphs) {
    GlTarget gl(400, 200);
    REQUIRE_GL(gl);
    const auto pipelines = rg::create_pipelines(gl.device, gl.format);
    Pass pass{std::string(FACE_SVG), {400, 200}, {400, 200}};  // two pixels per unit
    const auto context = pass.context(gl.device, gl.queue, pipelines);
    auto now = el::GlyphRenderer::Instant{std::chrono::seconds(50)};
    auto renderer = *el::GlyphRenderer::create(
        glyphs("g", "$second", "dig", parser::Point{125, 25}, parser::FadeDuration{300}), [&] { return now; });
    ASSERT_TRUE(renderer->prepare(context).has_value());

    // Glyph 0 alone: a green bar 8 x 40 pixels centred on the marker at (250, 50).
    auto image = draw(gl, pipelines, pass, {renderer.get()}, at_second(0));
    renderer_gpu_test::save_png(image, "element-glyph-0.png");
    expect_near(texel(image, 250, 50), {0, 255, 0, 255}, 2, "glyph 0");
    expect_near(texel(image, 240, 50), {0, 0, 0, 255}, 0, "beside glyph 0");

    // Glyph 1 (a blue square 24 x 24 pixels), half way through the fade.
    now += 10ms;
    renderer->update(gl.queue, at_second(1));
    now += 150ms;
    image = draw(gl, pipelines, pass, {renderer.get()}, at_second(1));
    renderer_gpu_test::save_png(image, "element-glyph-fade-half.png");
    ASSERT_TRUE(renderer->needs_frequent_updates());
    expect_near(texel(image, 250, 50), {0, 128, 128, 255}, 3, "where both glyphs lie");
    expect_near(texel(image, 241, 50), {0, 0, 128, 255}, 3, "glyph 1 alone");
    expect_near(texel(image, 250, 34), {0, 128, 0, 255}, 3, "glyph 0 alone");
    expect_near(texel(image, 220, 50), {0, 0, 0, 255}, 0, "outside both");

    // Over: glyph 1 alone.
    now += 150ms;
    image = draw(gl, pipelines, pass, {renderer.get()}, at_second(1));
    EXPECT_FALSE(renderer->needs_frequent_updates());
    expect_near(texel(image, 250, 50), {0, 0, 255, 255}, 2, "glyph 1");
    expect_near(texel(image, 250, 34), {0, 0, 0, 255}, 0, "where glyph 0 was");
}

TEST(ElementsOnGl, DigitDrawsItsNumberAndNothingElse) {
    GlTarget gl(400, 200);
    REQUIRE_GL(gl);
    const auto pipelines = rg::create_pipelines(gl.device, gl.format);
    Pass pass{std::string(FACE_SVG), {400, 200}, {400, 200}};
    const auto context = pass.context(gl.device, gl.queue, pipelines);
    HeldJobs held;
    auto renderer = *el::DigitRenderer::create(digit("num", "$second"), held.runner());
    ASSERT_TRUE(renderer->prepare(context).has_value());
    // The frame after the job that draws the value has ended.
    auto draw_at = [&](std::uint32_t second) {
        renderer->update(gl.queue, at_second(second));
        held.run_all();
        return draw(gl, pipelines, pass, {renderer.get()}, at_second(second));
    };

    // The text starts at (150, 80) in drawing units, (300, 160) in pixels, 40 pixels high.
    auto lit_pixels = [](const wgpu::Image& image, bool in_text_area) {
        int n = 0;
        for (std::uint32_t y = 0; y < image.height; ++y)
            for (std::uint32_t x = 0; x < image.width; ++x) {
                const bool inside = x >= 296 && x < 400 && y >= 116 && y < 168;
                const auto p = texel(image, x, y);
                if (inside == in_text_area && p[0] + p[1] + p[2] > 0) ++n;
            }
        return n;
    };
    const auto one = draw_at(1);
    const auto fifty_eight = draw_at(58);
    EXPECT_EQ(renderer->shown(), 58u);
    renderer_gpu_test::save_png(fifty_eight, "element-digit-58.png");
    EXPECT_GT(lit_pixels(one, true), 20);
    EXPECT_GT(lit_pixels(fifty_eight, true), lit_pixels(one, true));
    // Neither the dark background nor the hand comes along.
    EXPECT_EQ(lit_pixels(one, false), 0);
    EXPECT_EQ(lit_pixels(fifty_eight, false), 0);
}

TEST(ElementsOnGl, AnElementShowingAnotherOnesPictureDrawsWhatItDrawsAlone) {
    GlTarget gl(400, 200);
    REQUIRE_GL(gl);
    const auto pipelines = rg::create_pipelines(gl.device, gl.format);
    HeldJobs held;
    // Each renderer at 58 once the jobs it started have ended.
    auto frame_of = [&](Pass& pass, el::ElementRenderer& shown, std::vector<el::ElementRenderer*> others) {
        const auto context = pass.context(gl.device, gl.queue, pipelines);
        for (auto* other : others) {
            EXPECT_TRUE(other->prepare(context).has_value());
            other->update(gl.queue, at_second(58));
            held.run_all();
            other->update(gl.queue, at_second(58));
        }
        EXPECT_TRUE(shown.prepare(context).has_value());
        shown.update(gl.queue, at_second(58));
        held.run_all();
        return draw(gl, pipelines, pass, {&shown}, at_second(58));
    };

    // A counting digit at 58 takes the picture that a digit fixed at 58 drew
    // first; a hand turned by 90 the picture of a hand that stands upright.
    Pass shared_pass{std::string(FACE_SVG), {400, 200}, {400, 200}};
    auto fixed = *el::DigitRenderer::create(digit("num", "58"), held.runner());
    auto counting = *el::DigitRenderer::create(digit("num", "$second"), held.runner());
    auto upright = *el::HandRenderer::create(hand("hand", "0"));
    auto turned = *el::HandRenderer::create(hand("hand", "90"));
    const auto shared_digit = frame_of(shared_pass, *counting, {fixed.get()});
    const auto shared_hand = frame_of(shared_pass, *turned, {upright.get()});
    EXPECT_EQ(counting->picture(), fixed->picture());

    Pass lone_pass{std::string(FACE_SVG), {400, 200}, {400, 200}};
    auto lone_digit = *el::DigitRenderer::create(digit("num", "$second"), held.runner());
    auto lone_hand = *el::HandRenderer::create(hand("hand", "90"));
    const auto alone_digit = frame_of(lone_pass, *lone_digit, {});
    const auto alone_hand = frame_of(lone_pass, *lone_hand, {});

    EXPECT_EQ(lone_pass.pictures->size(), 2u);
    ASSERT_EQ(shared_digit.rgba.size(), alone_digit.rgba.size());
    EXPECT_TRUE(shared_digit.rgba == alone_digit.rgba);
    EXPECT_TRUE(shared_hand.rgba == alone_hand.rgba);
    // Not blank: the number and the turned hand are there.
    EXPECT_NE(shared_digit.rgba, draw(gl, pipelines, lone_pass, {}, at_second(58)).rgba);
    EXPECT_NE(shared_hand.rgba, shared_digit.rgba);
}
