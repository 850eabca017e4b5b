// The four shaders drawn with real GL on 4 x 4 textures into a 16 x 16 window.

#include "gl_target.hpp"

#include <cmath>
#include <functional>
#include <numbers>

using namespace renderer_gpu_test;
namespace rg = horavelle_core::renderer::gpu;

namespace {

// Premultiplied RGBA as bytes: a transparent texel is zero in its colour channels as well.
constexpr Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255},
    black{0, 0, 0, 255}, clear{0, 0, 0, 0};

// Clears the next surface frame to the background, lets the caller record into the pass, then
// submits. The picture is read back before present(), because GL leaves the back buffer undefined
// after a swap.
wgpu::Image draw_frame(GlTarget& t, wgpu::Color background, const std::function<void(wgpu::RenderPass&)>& record) {
    auto frame = *t.surface.current_texture();
    auto view = frame.texture.create_view();
    auto encoder = t.device.create_command_encoder("test frame");
    {
        auto pass = encoder.begin_render_pass({"test pass", {{view, wgpu::LoadOp::Clear, background, wgpu::StoreOp::Store}}});
        record(pass);
    }
    t.queue.submit(encoder.finish());
    auto image = *t.device.read_back(view);
    frame.present();
    return image;
}

// Sets what the quad pipelines share. The caller still has to set the bind groups that its
// pipeline needs and then draw six indices.
void bind_quad(wgpu::RenderPass& pass, const rg::GpuPipelines& p, const wgpu::RenderPipeline& pipeline) {
    pass.set_pipeline(pipeline);
    pass.set_vertex_buffer(0, p.vertex_buffer);
    pass.set_index_buffer(p.index_buffer, wgpu::IndexFormat::Uint16);
}

// A 4 x 4 picture: the top row red, the other rows transparent.
Pixmap top_row_red() {
    std::vector<Rgba> texels(16, clear);
    for (int x = 0; x < 4; ++x) texels[x] = red;
    return pixmap_of(4, 4, texels);
}

// The 80-byte Transform uniform: the matrix's upper-left block given row by row
// as the turn computes it (e.x = a * d.x + b * d.y, e.y = c * d.x + d * d.y).
std::vector<std::uint8_t> transform_bytes(float a, float b, float c, float d, float px, float py, float aspect) {
    // Twenty floats make the 80 bytes: sixteen for the matrix, two for the pivot, one for the
    // aspect and one of padding that fills the last group of four.
    const float values[20] = {a, b, 0, 0, c, d, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, px, py, aspect, 0};
    std::vector<std::uint8_t> bytes(80);
    std::memcpy(bytes.data(), values, 80);
    return bytes;
}

// A hand's turn clockwise on the screen by `degrees` about the texture's middle.
std::vector<std::uint8_t> hand_turn(float degrees) {
    // The angle is negated because the shader turns texture coordinates, not the quad: each pixel
    // looks back to where its colour came from. For 90 degrees a = 0, b = 1, c = -1, d = 0. A
    // pixel at the right edge has the offset (0.5, 0) from the pivot, which becomes (0, -0.5), the
    // middle of the texture's top edge.
    const float r = -degrees * std::numbers::pi_v<float> / 180.0f;
    return transform_bytes(std::cos(r), -std::sin(r), std::sin(r), std::cos(r), 0.5f, 0.5f, 1.0f);
}

// GoogleTest makes a new fixture object for each test, so a test may overwrite the pipelines'
// buffers without touching the others.
class Shaders : public ::testing::Test {
protected:
    void SetUp() override {
        // The target is built as a member before this runs and reports a missing context through
        // ok(). Skipping here also keeps the test body from running, so no pipeline is used
        // without a device.
        if (!t.ok()) GTEST_SKIP() << "no OpenGL 3.3 core context here: " << t.error;
        p = rg::create_pipelines(t.device, t.format);
    }
    rg::TextureBinding binding(const Pixmap& pixmap) {
        auto b = rg::create_texture_bind_group(t.device, t.queue, pixmap, "test picture");
        EXPECT_TRUE(b) << b.error();
        return *b;
    }
    // Draws the texture with the given 80-byte uniform over opaque black. Group 0 is the picture
    // and group 1 the transform, the order in which the dynamic pipeline expects them.
    wgpu::Image draw_dynamic(const rg::TextureBinding& texture, const std::vector<std::uint8_t>& transform) {
        auto buffer = *t.device.create_buffer({"test Transform Buffer", 80,
                                               wgpu::BufferUsage::Uniform | wgpu::BufferUsage::CopyDst});
        EXPECT_TRUE(t.queue.write_buffer(buffer, 0, transform));
        auto group = *t.device.create_bind_group(
            {"test Transform Bind Group", p.transform_bind_group_layout, {{0, wgpu::BufferBinding{buffer, 0, {}}}}});
        return draw_frame(t, {0, 0, 0, 1}, [&](wgpu::RenderPass& pass) {
            bind_quad(pass, p, p.dynamic_pipeline);
            pass.set_bind_group(0, texture.bind_group);
            // Group 1 is given one dynamic offset. It is zero because this buffer holds a single
            // transform at its start.
            const std::uint32_t offset = 0;
            pass.set_bind_group(1, group, std::span(&offset, 1));
            pass.draw_indexed(6);
        });
    }

    // Declared before the pipelines, so it is destroyed after them and the device outlives what
    // was made from it.
    GlTarget t;
    rg::GpuPipelines p;
};

}  // namespace

TEST_F(Shaders, StaticShowsThePictureUpright) {
    // Quadrants: red top-left, green top-right, blue bottom-left, white bottom-right.
    std::vector<Rgba> texels;
    for (int y = 0; y < 4; ++y) {
        // Four different quadrants make a flip along either axis, or a swap of the two, visible in
        // the corner checks.
        for (int x = 0; x < 4; ++x) texels.push_back(y < 2 ? (x < 2 ? red : green) : (x < 2 ? blue : white));
    }
    auto texture = binding(pixmap_of(4, 4, texels));
    auto image = draw_frame(t, {0, 0, 0, 1}, [&](wgpu::RenderPass& pass) {
        bind_quad(pass, p, p.static_pipeline);
        pass.set_bind_group(0, texture.bind_group);
        pass.draw_indexed(6);
    });
    save_png(image, "renderer-gpu-static.png");
    // The centre of pixel 0 lies at 0.5 / 16 * 4 = 0.125 texels, left of the first texel's centre
    // at 0.5. Pure red therefore needs a sampler that clamps at the edge; a wrapping one would mix
    // in green from the far side.
    EXPECT_EQ(texel(image, 0, 0), red);
    EXPECT_EQ(texel(image, 15, 0), green);
    EXPECT_EQ(texel(image, 0, 15), blue);
    EXPECT_EQ(texel(image, 15, 15), white);
}

// A one-texel picture must fill the window without a darker border, and a two-texel one must blend
// smoothly between its colours.
TEST_F(Shaders, StaticSamplesOnePixelEverywhereAndStretchesLinearly) {
    auto one = binding(pixmap_of(1, 1, {{0, 64, 128, 255}}));
    auto narrow = binding(pixmap_of(2, 1, {red, blue}));
    auto draw = [&](const rg::TextureBinding& texture) {
        return draw_frame(t, {0, 0, 0, 1}, [&](wgpu::RenderPass& pass) {
            bind_quad(pass, p, p.static_pipeline);
            pass.set_bind_group(0, texture.bind_group);
            pass.draw_indexed(6);
        });
    };
    auto single = draw(one);
    for (auto [x, y] : {std::pair{0u, 0u}, {15u, 0u}, {7u, 9u}, {15u, 15u}}) {
        EXPECT_EQ(texel(single, x, y), (Rgba{0, 64, 128, 255}));
    }
    auto stretched = draw(narrow);
    EXPECT_EQ(texel(stretched, 0, 8), red);
    EXPECT_EQ(texel(stretched, 15, 8), blue);
    // Between the two texel centres the colours mix.
    const auto middle = texel(stretched, 7, 8);
    // Pixel 7 has its centre at u = 7.5 / 16 = 0.469, between the texel centres 0.25 and 0.75.
    // Blue's share is about 0.44, which gives some 143 red and 112 blue, so both pass 100. Nearest
    // sampling would leave one of them at 0.
    EXPECT_GT(middle[0], 100);
    EXPECT_GT(middle[2], 100);
}

TEST_F(Shaders, QuadOfTheOppositeWindingShowsNothing) {
    auto texture = binding(pixmap_of(1, 1, {white}));
    auto vertices = rg::quad_vertices(1, 1);
    // Swapping corners 1 and 3 makes both triangles, 0 1 2 and 0 2 3, run clockwise. Back-face
    // culling then drops them and the clear colour stays.
    std::swap(vertices[1], vertices[3]);
    ASSERT_TRUE(t.queue.write_buffer(p.vertex_buffer, 0,
                                     std::span(reinterpret_cast<const std::uint8_t*>(vertices.data()), 80)));
    auto image = draw_frame(t, {0, 0, 0, 1}, [&](wgpu::RenderPass& pass) {
        bind_quad(pass, p, p.static_pipeline);
        pass.set_bind_group(0, texture.bind_group);
        pass.draw_indexed(6);
    });
    EXPECT_EQ(texel(image, 8, 8), black);
}

TEST_F(Shaders, DynamicTurnsClockwiseAboutThePivot) {
    auto texture = binding(top_row_red());
    auto upright = draw_dynamic(texture, hand_turn(0));
    // The unturned picture is the baseline: red along the top, while the transparent rows below
    // let the black background through.
    EXPECT_EQ(texel(upright, 8, 0), red);
    EXPECT_EQ(texel(upright, 15, 8), black);

    auto quarter = draw_dynamic(texture, hand_turn(90));
    save_png(quarter, "renderer-gpu-dynamic-90.png");
    EXPECT_EQ(texel(quarter, 15, 8), red);  // the top went to the right
    // Seen from the top middle, the look-up lands at the texture's left middle, which is
    // transparent. A turn the wrong way would put red on the left instead.
    EXPECT_EQ(texel(quarter, 8, 0), black);
    EXPECT_EQ(texel(quarter, 0, 8), black);
}

// The texture is white throughout, so a black corner can come from the bounds test alone and not
// from a transparent texel. A corner pixel is about 0.66 from the pivot, and at 45 degrees that
// distance falls on one axis, beyond the 0.5 that is inside.
TEST_F(Shaders, DynamicShowsNothingOutsideTheTurnedTexture) {
    auto texture = binding(pixmap_of(1, 1, {white}));
    auto turned = draw_dynamic(texture, hand_turn(45));
    save_png(turned, "renderer-gpu-dynamic-45.png");
    EXPECT_EQ(texel(turned, 8, 8), white);
    for (auto [x, y] : {std::pair{0u, 0u}, {15u, 0u}, {0u, 15u}, {15u, 15u}}) {
        EXPECT_EQ(texel(turned, x, y), black) << x << "," << y;
    }
}

TEST_F(Shaders, DynamicCountsTheBoundsAsInside) {
    // A zero matrix puts every texture coordinate on the pivot itself.
    std::vector<Rgba> texels(16, green);
    // One odd texel tells the two inside cases apart: the pivot (1, 1) must reach the last texel,
    // while (0, 0) reaches the first.
    texels[15] = red;  // bottom-right
    auto texture = binding(pixmap_of(4, 4, texels));
    const struct {
        float px, py;
        Rgba expected;
    } cases[] = {{1.0f, 1.0f, red}, {0.0f, 0.0f, green}, {1.001f, 1.0f, black}, {0.5f, -0.001f, black}};
    for (const auto& c : cases) {
        // With all pixels on the pivot, the pivot alone decides between inside and outside: 1.0
        // still counts as inside, 1.001 and -0.001 do not.
        auto image = draw_dynamic(texture, transform_bytes(0, 0, 0, 0, c.px, c.py, 1));
        EXPECT_EQ(texel(image, 8, 8), c.expected) << c.px << "," << c.py;
    }
}

TEST_F(Shaders, FadeMixesTwoGlyphsInTheirWindowRectangles) {
    std::vector<Rgba> from_texels(16, green);
    for (int x = 0; x < 4; ++x) from_texels[x] = red;  // top row red
    auto from = binding(pixmap_of(4, 4, from_texels));
    auto to = binding(pixmap_of(4, 4, std::vector<Rgba>(16, blue)));
    const auto& fade = p.fade_pipeline;
    // The binding order carries the direction of the fade: 0 is the glyph that leaves and 1 the
    // one that arrives.
    auto digits = *t.device.create_bind_group(
        {"test Fade 0 to 1", fade.digits_layout, {{0, from.view}, {1, to.view}, {2, fade.sampler}}});
    auto uniform = *t.device.create_buffer({"test Fade Uniform", 48,
                                            wgpu::BufferUsage::Uniform | wgpu::BufferUsage::CopyDst});
    auto uniform_group = *t.device.create_bind_group(
        {"test Fade", fade.uniform_layout, {{0, wgpu::BufferBinding{uniform, 0, {}}}}});
    auto draw = [&](std::array<float, 4> from_rect, std::array<float, 4> to_rect, float progress) {
        // Twelve floats make the 48 bytes: the two rectangles as x, y, width, height in window
        // pixels, then the progress at index 8. The last three stay zero.
        float values[12] = {};
        std::memcpy(values, from_rect.data(), 16);
        std::memcpy(values + 4, to_rect.data(), 16);
        values[8] = progress;
        // The same buffer is rewritten for each picture, which works because draw_frame submits
        // and reads back before it returns.
        EXPECT_TRUE(t.queue.write_buffer(uniform, 0, std::span(reinterpret_cast<const std::uint8_t*>(values), 48)));
        return draw_frame(t, {0, 0, 0, 1}, [&](wgpu::RenderPass& pass) {
            bind_quad(pass, p, fade.pipeline);
            pass.set_bind_group(0, digits);
            const std::uint32_t offset = 0;
            pass.set_bind_group(1, uniform_group, std::span(&offset, 1));
            pass.draw_indexed(6);
        });
    };
    // From at the window's top-left, to further down and right.
    auto start = draw({0, 0, 4, 4}, {8, 8, 4, 4}, 0.0f);
    // Four texels on four pixels with nearest sampling map one to one, so the red top row ends
    // sharply and row 3 is plain green.
    EXPECT_EQ(texel(start, 0, 0), red);
    EXPECT_EQ(texel(start, 0, 3), green);
    EXPECT_EQ(texel(start, 9, 9), black);
    auto end = draw({0, 0, 4, 4}, {8, 8, 4, 4}, 1.0f);
    EXPECT_EQ(texel(end, 0, 0), black);
    EXPECT_EQ(texel(end, 9, 9), blue);
    // Half way, a pixel inside one rectangle only fades between its glyph and nothing.
    auto half = draw({0, 0, 4, 4}, {8, 8, 4, 4}, 0.5f);
    save_png(half, "renderer-gpu-fade-half.png");
    for (int i = 0; i < 3; ++i) {
        // Half of 255 is 127.5, which may round either way, hence the tolerance of 1.
        EXPECT_NEAR(texel(half, 0, 0)[i], (Rgba{128, 0, 0})[i], 1);
        EXPECT_NEAR(texel(half, 9, 9)[i], (Rgba{0, 0, 128})[i], 1);
    }
    // The rectangle's edges are inside: pixel centres 3.5 and 7.5 give 0 and 1.
    auto edges = draw({3.5f, 3.5f, 4, 4}, {20, 20, 1, 1}, 0.0f);
    // Pixel 2 has its centre at 2.5 and gives (2.5 - 3.5) / 4 = -0.25; pixel 8 gives 1.25. Both
    // are outside. The second rectangle starts at 20, beyond the 16-pixel window, so it adds
    // nothing.
    EXPECT_EQ(texel(edges, 2, 3), black);
    EXPECT_EQ(texel(edges, 3, 3), red);
    EXPECT_EQ(texel(edges, 7, 7), green);
    EXPECT_EQ(texel(edges, 8, 7), black);
    EXPECT_EQ(texel(edges, 7, 8), black);
}

// One encoder holds three passes: the old look into a texture, the new look into the window, and
// the old texture blended over it.
TEST_F(Shaders, CrossfadeLaysTheOldFrameOverTheNewOne) {
    auto crossfade = rg::create_crossfade_pipeline(t.device, t.format);
    std::vector<Rgba> texels(16, blue);
    for (int i = 0; i < 8; ++i) texels[i] = red;  // upper half red
    auto picture = binding(pixmap_of(4, 4, texels));
    // It has the surface's format because the static pipeline, made for that format, draws into
    // it. It needs both usages, as it is first a render target and then a texture to read.
    auto old_frame = *t.device.create_texture({"Crossfade Old Frame", 16, 16, 1, 1, 1, t.format,
                                               wgpu::TextureUsage::TextureBinding |
                                                   wgpu::TextureUsage::RenderAttachment});
    auto old_view = old_frame.create_view();
    auto opacity = *t.device.create_buffer({"Crossfade Opacity", 16,
                                            wgpu::BufferUsage::Uniform | wgpu::BufferUsage::CopyDst});
    auto group = *t.device.create_bind_group(
        {"Crossfade Bind Group", crossfade.layout, {{0, old_view}, {1, wgpu::BufferBinding{opacity, 0, {}}}}});
    // At 0.25 the upper half is a quarter red and three quarters green: 255 * 0.25 = 64 and 255 *
    // 0.75 = 191. At 1 the old frame hides the new one entirely.
    for (const auto& [share, top, bottom] :
         {std::tuple{1.0f, red, blue}, std::tuple{0.25f, Rgba{64, 191, 0, 255}, Rgba{0, 191, 64, 255}}}) {
        const float values[4] = {share, share, share, share};
        ASSERT_TRUE(t.queue.write_buffer(opacity, 0, std::span(reinterpret_cast<const std::uint8_t*>(values), 16)));
        auto frame = *t.surface.current_texture();
        auto view = frame.texture.create_view();
        auto encoder = t.device.create_command_encoder("crossfade");
        {
            auto old_pass = encoder.begin_render_pass(
                {"old look", {{old_view, wgpu::LoadOp::Clear, {0, 0, 0, 1}, wgpu::StoreOp::Store}}});
            bind_quad(old_pass, p, p.static_pipeline);
            old_pass.set_bind_group(0, picture.bind_group);
            old_pass.draw_indexed(6);
        }
        // The new look is a plain green clear; the pass is a temporary and is destroyed at the end
        // of this statement.
        encoder.begin_render_pass({"new look", {{view, wgpu::LoadOp::Clear, {0, 1, 0, 1}, wgpu::StoreOp::Store}}});
        {
            // Load keeps the green of the pass before; a Clear here would wipe the new frame
            // before the old one is laid over it.
            auto pass = encoder.begin_render_pass(
                {"Crossfade Render Pass", {{view, wgpu::LoadOp::Load, {}, wgpu::StoreOp::Store}}});
            pass.set_pipeline(crossfade.pipeline);
            pass.set_bind_group(0, group);
            // No vertex buffer is set, so the shader has to derive the three positions by itself.
            pass.draw(3);
        }
        t.queue.submit(encoder.finish());
        auto image = *t.device.read_back(view);
        frame.present();
        for (int i = 0; i < 4; ++i) {
            // One sample lies in the upper half and one in the lower, so an old frame laid on
            // upside down would fail.
            EXPECT_NEAR(texel(image, 4, 2)[i], top[i], 1) << "opacity " << share;
            EXPECT_NEAR(texel(image, 12, 13)[i], bottom[i], 1) << "opacity " << share;
        }
    }
}
