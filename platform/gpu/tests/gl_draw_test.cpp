// Drawing with the GL back end into a hidden window and reading the pixels back.

#include "gl_fixture.hpp"

#include <cstdlib>
#include <thread>

namespace gpu = horavelle_platform::gpu;
using namespace gpu_test;

namespace {

// Draws with a GL device, reads the texels back and compares them with colours worked out by hand.
// The usual path is to acquire a frame, encode a pass that clears and perhaps draws a quad, submit
// it, read the view back and, where more frames follow, present. Pass objects are destroyed before
// their encoder is finished, which is why they sit in blocks of their own. Other tests watch the
// device's counters for uploads, deletions and objects not yet realised, or check that bad input
// is refused with an error.
struct Frame {
    gpu::SurfaceTexture frame;
    gpu::TextureView view;
};

// Pairs the surface's frame with a view of its texture: tests draw into and read back through the
// view, then call present on the frame.
Frame acquire(GlTarget& t) {
    auto frame = t.surface.current_texture();
    EXPECT_TRUE(frame) << frame.error();
    Frame f{*frame, frame->texture.create_view()};
    return f;
}

// One colour attachment, cleared when the pass starts and stored when it ends, so that the result
// is still there for read_back.
gpu::RenderPassDescriptor clear_pass(const gpu::TextureView& view, gpu::Color color) {
    return {"test pass", {{view, gpu::LoadOp::Clear, color, gpu::StoreOp::Store}}};
}

void draw_quad(gpu::RenderPass& pass, const QuadPipeline& q, const gpu::BindGroup& texture,
               const gpu::BindGroup& tint, std::uint32_t tint_index = 0) {
    pass.set_pipeline(q.pipeline);
    pass.set_vertex_buffer(0, q.vertices);
    pass.set_index_buffer(q.indices, gpu::IndexFormat::Uint16);
    pass.set_bind_group(0, texture);
    // The dynamic offset is in bytes and the tints lie 256 bytes apart, so tint_index 1 selects
    // the one at byte 256. The offset goes with slot 1, the tint's group; the texture's group in
    // slot 0 takes none.
    const std::uint32_t offset = 256 * tint_index;
    pass.set_bind_group(1, tint, std::span(&offset, 1));
    // Six indices make the two triangles of the quad.
    pass.draw_indexed(6);
}

}  // namespace

TEST(GlDevice, AdapterProbeWithoutSurfaceNamesTheRenderer) {
    auto instance = gpu::Instance::create({});
    ASSERT_TRUE(instance) << instance.error();
    // The request names no surface, so the adapter must describe itself without a window from the
    // test. The 1024 below is the smallest maximum texture size that OpenGL 3.3 allows.
    auto adapter = instance->request_adapter({});
    ASSERT_TRUE(adapter) << adapter.error();
    EXPECT_FALSE(adapter->info().name.empty());
    EXPECT_EQ(adapter->info().backend, gpu::BackendKind::Gl);
    EXPECT_GE(adapter->limits().max_texture_dimension_2d, 1024u);
}

TEST(GlDevice, ClearColoursReachTheWindow) {
    GlTarget t;
    REQUIRE_GL(t);
    // Each channel should be stored as its value times 255, rounded: 0.008 gives 2.04, so 2, and
    // 0.01 gives 2.55, so 3. The dark case also catches an unwanted sRGB conversion, which would
    // turn 0.008 into about 22.
    const struct {
        gpu::Color color;
        std::array<int, 4> expected;
    } cases[] = {
        {{0, 0, 0, 1}, {0, 0, 0, 255}},
        {{1.0, 128.0 / 255, 0.0, 1.0}, {255, 128, 0, 255}},
        {{0.008, 0.008, 0.01, 1.0}, {2, 2, 3, 255}},
    };
    for (const auto& c : cases) {
        auto f = acquire(t);
        auto encoder = t.device.create_command_encoder("clear");
        encoder.begin_render_pass(clear_pass(f.view, c.color));
        t.queue.submit(encoder.finish());
        auto image = t.device.read_back(f.view);
        ASSERT_TRUE(image) << image.error();
        // Two texels far apart, so that a clear reaching only part of the window is noticed.
        EXPECT_EQ(texel(*image, 0, 0), c.expected);
        EXPECT_EQ(texel(*image, 15, 15), c.expected);
        f.frame.present();
    }
}

TEST(GlDevice, TexturesKeepTheirTopRowAtTheTop) {
    GlTarget t;
    REQUIRE_GL(t);
    auto q = make_quad_pipeline(t.device, t.format);
    // Top row red, green; bottom row blue, white.
    auto texture = texture_group(t.device, t.queue, q, 2, 2,
                                 {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    auto tint = tint_group(t.device, q, {{1, 1, 1, 1}});
    auto f = acquire(t);
    auto encoder = t.device.create_command_encoder("orientation");
    {
        auto pass = encoder.begin_render_pass(clear_pass(f.view, {0, 0, 0, 1}));
        draw_quad(pass, q, texture, tint);
    }
    t.queue.submit(encoder.finish());
    auto image = *t.device.read_back(f.view);
    // All four texels differ, so a flip along either axis shows: swapped rows would put blue at
    // (0, 0), swapped columns green. OpenGL counts rows from the bottom, which makes the first
    // mistake an easy one.
    EXPECT_EQ(texel(image, 0, 0), (std::array{255, 0, 0, 255}));
    EXPECT_EQ(texel(image, 15, 0), (std::array{0, 255, 0, 255}));
    EXPECT_EQ(texel(image, 0, 15), (std::array{0, 0, 255, 255}));
    EXPECT_EQ(texel(image, 15, 15), (std::array{255, 255, 255, 255}));
}

TEST(GlDevice, BlendsPremultipliedColours) {
    GlTarget t;
    REQUIRE_GL(t);
    auto q = make_quad_pipeline(t.device, t.format);
    // Half-transparent red, premultiplied, over opaque blue: (128, 0, 127).
    auto texture = texture_group(t.device, t.queue, q, 1, 1, {128, 0, 0, 128});
    // The second tint (dynamic offset 256) fades the texel to a quarter.
    auto tint = tint_group(t.device, q, {{1, 1, 1, 1}, {0.25f, 0.25f, 0.25f, 0.25f}});
    // Premultiplied blending adds the source to the target times (1 - source alpha). Tint 1 turns
    // the texel into (32, 0, 0, 32), so the blue left is 255 * (1 - 32/255) = 223 and the red is
    // 32. Alpha comes to 32 + 223 = 255, which keeps the window opaque.
    const struct {
        std::uint32_t tint;
        std::array<int, 4> expected;
    } cases[] = {{0, {128, 0, 127, 255}}, {1, {32, 0, 223, 255}}};
    for (const auto& c : cases) {
        auto f = acquire(t);
        auto encoder = t.device.create_command_encoder("blend");
        {
            auto pass = encoder.begin_render_pass(clear_pass(f.view, {0, 0, 1, 1}));
            draw_quad(pass, q, texture, tint, c.tint);
        }
        t.queue.submit(encoder.finish());
        auto image = *t.device.read_back(f.view);
        // One step of difference is allowed, because drivers may round the tint and the blend
        // differently.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(texel(image, 8, 8)[i], c.expected[i], 1) << "tint " << c.tint;
        f.frame.present();
    }
}

TEST(GlDevice, BackFacesAreCulled) {
    GlTarget t;
    REQUIRE_GL(t);
    auto q = make_quad_pipeline(t.device, t.format);
    auto texture = texture_group(t.device, t.queue, q, 1, 1, {255, 255, 255, 255});
    auto tint = tint_group(t.device, q, {{1, 1, 1, 1}});
    // Swapping the last two corners of a triangle reverses its winding: 0, 1, 2 becomes 0, 2, 1
    // and 0, 2, 3 becomes 0, 3, 2. The corners themselves stay put, so the reversed quad covers
    // the same area and only culling can hide it.
    const std::array<std::uint16_t, 6> clockwise{0, 2, 1, 0, 3, 2};
    auto reversed = *t.device.create_buffer_init(
        {"clockwise", bytes_of(clockwise.data(), sizeof clockwise), gpu::BufferUsage::Index});
    // Drawn alone over a clear frame, only the counter-clockwise quad shows.
    for (const auto& [indices, expected] : {std::pair{q.indices, 255}, std::pair{reversed, 0}}) {
        auto f = acquire(t);
        auto only = t.device.create_command_encoder("one winding");
        {
            auto pass = only.begin_render_pass(clear_pass(f.view, {0, 0, 0, 1}));
            // Bound step by step because draw_quad uses q.indices, and the index buffer is the one
            // thing that changes here.
            pass.set_pipeline(q.pipeline);
            pass.set_vertex_buffer(0, q.vertices);
            pass.set_index_buffer(indices, gpu::IndexFormat::Uint16);
            pass.set_bind_group(0, texture);
            const std::uint32_t offset = 0;
            pass.set_bind_group(1, tint, std::span(&offset, 1));
            pass.draw_indexed(6);
        }
        t.queue.submit(only.finish());
        // expected stands for all three colour channels: 255 is the white quad, 0 the black clear
        // behind it. Alpha is 255 either way, since both are opaque.
        EXPECT_EQ(texel(*t.device.read_back(f.view), 4, 4), (std::array{expected, expected, expected, 255}));
        f.frame.present();
    }
}

TEST(GlDevice, RenderTargetTexturesReadBackTopFirst) {
    GlTarget t;
    REQUIRE_GL(t);
    auto q = make_quad_pipeline(t.device, t.format);
    // Red above blue, stretched over a 4x4 target, so row 0 must come back red and row 3 blue. A
    // texture drawn into has to be read in the same row order as the window.
    auto texture = texture_group(t.device, t.queue, q, 1, 2, {255, 0, 0, 255, 0, 0, 255, 255});
    auto tint = tint_group(t.device, q, {{1, 1, 1, 1}});
    auto target = *t.device.create_texture({"offscreen", 4, 4, 1, 1, 1, t.format,
                                            gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::TextureBinding});
    auto view = target.create_view();
    auto encoder = t.device.create_command_encoder("offscreen");
    {
        auto pass = encoder.begin_render_pass(clear_pass(view, {0, 0, 0, 1}));
        draw_quad(pass, q, texture, tint);
    }
    t.queue.submit(encoder.finish());
    auto image = t.device.read_back(view);
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(texel(*image, 0, 0), (std::array{255, 0, 0, 255}));
    EXPECT_EQ(texel(*image, 3, 3), (std::array{0, 0, 255, 255}));
}

TEST(GlDevice, ATextureWrittenWholeIsUploadedOnce) {
    GlTarget t;
    REQUIRE_GL(t);
    auto q = make_quad_pipeline(t.device, t.format);
    auto tint = tint_group(t.device, q, {{1, 1, 1, 1}});
    auto target = *t.device.create_texture({"offscreen", 4, 4, 1, 1, 1, t.format,
                                            gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::TextureBinding});
    // The colour tells the position: (1, 2) gives (60, 120, 200, 255). A shifted row or column
    // therefore shows as a wrong value, and the largest product, 3 * 60 = 180, still fits a byte.
    const auto colour = [](std::uint32_t x, std::uint32_t y) {
        return std::array<int, 4>{int(x * 60), int(y * 60), 200, 255};
    };
    // uploaded is the growth expected in texel_bytes_uploaded. A whole texture is 4 * 4 * 4 = 64
    // bytes, however its source rows are padded. A 2x3 part is 24 bytes, and on this thread it
    // comes on top of 64 for clearing the new texture. From a worker the same part must cost 64 in
    // all.
    const struct {
        const char* name;
        bool on_worker;
        std::uint32_t x, y, width, height;
        std::uint32_t offset, bytes_per_row;
        std::uint64_t uploaded;
    } cases[] = {
        {"whole, packed rows", false, 0, 0, 4, 4, 0, 16, 64},
        {"whole, rows padded after an offset", false, 0, 0, 4, 4, 8, 20, 64},
        {"whole, from a worker", true, 0, 0, 4, 4, 4, 20, 64},
        // A part: the rest of a new texture must be transparent black first.
        {"a part", false, 1, 1, 2, 3, 0, 8, 64 + 24},
        {"a part, from a worker", true, 1, 1, 2, 3, 0, 8, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The padded case needs 8 + 20 * 4 = 88 bytes. The filler 7 is a value colour never gives,
        // so an offset or padding byte taken for a texel would show in the comparison.
        std::vector<std::uint8_t> data(c.offset + std::size_t{c.bytes_per_row} * c.height, 7);
        for (std::uint32_t y = 0; y < c.height; ++y) {
            for (std::uint32_t x = 0; x < c.width; ++x) {
                const auto rgba = colour(c.x + x, c.y + y);
                // With an offset of 8 and rows of 20 bytes, texel (1, 2) starts at 8 + 40 + 4 =
                // 52. The colour goes by the place in the texture, not in the part, so the final
                // check can use the same function.
                for (int i = 0; i < 4; ++i) data[c.offset + y * c.bytes_per_row + x * 4 + i] = std::uint8_t(rgba[i]);
            }
        }
        // The counter runs on from case to case, so each case is judged by the difference.
        const auto before = t.device.stats().texel_bytes_uploaded;
        gpu::Texture texture;
        const auto make = [&] {
            texture = *t.device.create_texture({"written", 4, 4, 1, 1, 1, gpu::TextureFormat::Rgba8Unorm,
                                                gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst});
            EXPECT_TRUE(t.queue.write_texture({texture, c.x, c.y}, data, {c.offset, c.bytes_per_row, c.height},
                                              {c.width, c.height}));
        };
        if (c.on_worker) {
            // Joining at once means nothing runs in parallel: the case is about which thread
            // creates and writes the texture, not about a race.
            std::thread(make).join();
        } else {
            make();
        }
        // Carries out what is still waiting, such as the worker's write, so that the count is
        // final before it is compared.
        t.queue.flush();
        EXPECT_EQ(t.device.stats().texel_bytes_uploaded - before, c.uploaded);

        auto group = *t.device.create_bind_group(
            {"written group", q.texture_layout, {{0, texture.create_view()}, {1, t.device.create_sampler({})}}});
        auto view = target.create_view();
        auto encoder = t.device.create_command_encoder("written");
        {
            auto pass = encoder.begin_render_pass(clear_pass(view, {0, 0, 0, 1}));
            draw_quad(pass, q, group, tint);
        }
        t.queue.submit(encoder.finish());
        auto image = *t.device.read_back(view);
        for (std::uint32_t y = 0; y < 4; ++y) {
            for (std::uint32_t x = 0; x < 4; ++x) {
                // Texture and target are both 4x4, so each texel lands on one pixel. Outside the
                // part the texel is transparent black and the opaque black clear shows through;
                // leftover contents would show up as a colour.
                const bool written = x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height;
                EXPECT_EQ(texel(image, x, y), written ? colour(x, y) : (std::array{0, 0, 0, 255})) << x << "," << y;
            }
        }
    }
}

TEST(GlDevice, ATextureOfAReleasedOnesSizeShowsOnlyItsOwnTexels) {
    // A large texture released keeps its storage for the next one of its size
    // until the present after next: what the new one shows is its own.
    GlTarget t;
    REQUIRE_GL(t);
    constexpr std::uint32_t side = 512;  // 1 MiB
    const gpu::TextureDescriptor desc{"large", side, side, 1, 1, 1, gpu::TextureFormat::Rgba8Unorm,
                                      gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst |
                                          gpu::TextureUsage::RenderAttachment};
    const auto write = [&](const gpu::Texture& texture, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                           std::uint32_t h, std::array<std::uint8_t, 4> rgba) {
        std::vector<std::uint8_t> data(std::size_t{w} * h * 4);
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = rgba[i % 4];
        EXPECT_TRUE(t.queue.write_texture({texture, x, y}, data, {0, w * 4, h}, {w, h}));
    };
    // old is the only handle, so the texture is released when the lambda returns. The write and
    // flush before that fill real storage with red, the colour that must not appear in the next
    // texture.
    const auto release_a_red_one = [&] {
        auto old = *t.device.create_texture(desc);
        write(old, 0, 0, side, side, {255, 0, 0, 255});
        t.queue.flush();
    };
    const struct {
        const char* name;
        bool whole, part;
    } cases[] = {{"written whole", true, false}, {"written in part", false, true}, {"not written", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        release_a_red_one();
        // Counted after the release, so the comparison at the end of the case covers the creation,
        // the writes and the read of the new texture.
        const auto deleted = t.device.stats().deleted_names;
        auto texture = *t.device.create_texture(desc);
        if (c.whole) write(texture, 0, 0, side, side, {0, 0, 255, 255});
        if (c.part) write(texture, 100, 200, 2, 3, {0, 255, 0, 255});
        t.queue.flush();
        const auto image = t.device.read_back(texture.create_view());
        ASSERT_TRUE(image) << image.error();
        // Read back as a render target, whose rows run from the bottom.
        const auto at = [&](std::uint32_t x, std::uint32_t y) { return texel(*image, x, side - 1 - y); };
        const std::array<int, 4> clear{0, 0, 0, 0};
        const std::array<int, 4> blue{0, 0, 255, 255};
        // What belongs outside the small part: blue after a whole write, otherwise transparent
        // black, even where nothing was written at all.
        const std::array<int, 4> rest = c.whole ? blue : clear;
        // The part covers x 100 to 101 and y 200 to 202. The last two points touch it from the
        // left and from the right, so a write one texel too wide is caught; the first two are
        // opposite corners of the texture.
        for (const auto& [x, y] : {std::pair{0u, 0u}, {side - 1, side - 1}, {99u, 200u}, {102u, 202u}}) {
            EXPECT_EQ(at(x, y), rest) << x << "," << y;
        }
        const std::array<int, 4> green{0, 255, 0, 255};
        EXPECT_EQ(at(101, 202), c.part ? green : rest);
        // The red one's storage was taken, not deleted.
        EXPECT_EQ(t.device.stats().deleted_names, deleted);
    }

    // One that nobody takes goes at the present after next.
    release_a_red_one();
    const auto deleted = t.device.stats().deleted_names;
    // Presents are what bring the deletion about, so these frames only clear. The first must
    // delete nothing and the second exactly one name: the textures above passed the same storage
    // on, so no second one is waiting.
    for (int present = 1; present <= 2; ++present) {
        Frame f = acquire(t);
        auto encoder = t.device.create_command_encoder("present");
        { auto pass = encoder.begin_render_pass(clear_pass(f.view, {0, 0, 0, 1})); }
        t.queue.submit(encoder.finish());
        f.frame.present();
        EXPECT_EQ(t.device.stats().deleted_names - deleted, present == 2 ? 1u : 0u) << "present " << present;
    }
}

TEST(GlDevice, RefusesWhatGlWouldRefuse) {
    GlTarget t;
    REQUIRE_GL(t);
    const std::uint32_t max = t.device.limits().max_texture_dimension_2d;
    // Each pair has one bad side, either zero or one past the limit. Texture creation and surface
    // configuration must both refuse it, and the texture's error must carry the label.
    const std::pair<std::uint32_t, std::uint32_t> sides[] = {{0, 4}, {4, 0}, {max + 1, 4}, {4, max + 1}};
    for (const auto& [w, h] : sides) {
        auto texture = t.device.create_texture({"bad", w, h, 1, 1, 1, gpu::TextureFormat::Rgba8Unorm,
                                                gpu::TextureUsage::TextureBinding});
        ASSERT_FALSE(texture);
        EXPECT_NE(texture.error().find("'bad'"), std::string::npos) << texture.error();
        EXPECT_FALSE(t.surface.configure(t.device, {gpu::TextureUsage::RenderAttachment, t.format, w, h}));
    }
    auto buffer = *t.device.create_buffer({"small", 16, gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst});
    const std::array<std::uint8_t, 8> eight{};
    // 12 + 8 = 20 runs past the 16 bytes of the buffer, while the next write ends exactly at 16
    // and must be accepted.
    EXPECT_FALSE(t.queue.write_buffer(buffer, 12, eight));
    EXPECT_TRUE(t.queue.write_buffer(buffer, 8, eight));
    auto texture = *t.device.create_texture({"tex", 2, 2, 1, 1, 1, gpu::TextureFormat::Rgba8Unorm,
                                             gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst});
    // Starting at (1, 1), two more texels reach 3 in a texture of side 2. The write after it fits,
    // but two rows of 8 bytes need 16 and only 12 are given.
    EXPECT_FALSE(t.queue.write_texture({texture, 1, 1}, std::vector<std::uint8_t>(16), {0, 8, 2}, {2, 2}));
    EXPECT_FALSE(t.queue.write_texture({texture}, std::vector<std::uint8_t>(12), {0, 8, 2}, {2, 2}));
    // The undeclared name keeps the first source from compiling. That must come back as an error
    // from this call, with the module's label in it, rather than surface later when a pipeline is
    // built.
    auto broken = t.device.create_shader_module({"broken", "#version 330 core\nvoid main() { nonsense; }",
                                                 "#version 330 core\nvoid main() {}", "vs_main", "fs_main", {}, {}});
    ASSERT_FALSE(broken);
    EXPECT_NE(broken.error().find("'broken'"), std::string::npos);
}

TEST(GlDevice, ObjectsMadeAndDroppedOnAWorkerThread) {
    GlTarget t;
    REQUIRE_GL(t);
    auto q = make_quad_pipeline(t.device, t.format);
    auto tint = tint_group(t.device, q, {{1, 1, 1, 1}});
    // A texture realised here, then dropped by the worker: its name is queued.
    auto realised = texture_group(t.device, t.queue, q, 1, 1, {9, 9, 9, 255});
    t.queue.flush();
    {
        auto f = acquire(t);
        auto encoder = t.device.create_command_encoder("realise");
        {
            auto pass = encoder.begin_render_pass(clear_pass(f.view, {0, 0, 0, 1}));
            draw_quad(pass, q, realised, tint);
        }
        t.queue.submit(encoder.finish());
        f.frame.present();
    }
    // Declared out here so that what the worker makes outlives it and can be drawn with on this
    // thread.
    gpu::BindGroup made;
    gpu::Buffer green_quad;
    // The group is moved into the closure, so this thread no longer holds it and the worker's
    // assignment at the end is what drops it. The lambda is mutable because that assignment
    // changes the closure's own member.
    std::thread worker([&, dropped = std::move(realised)]() mutable {
        made = texture_group(t.device, t.queue, q, 1, 1, {0, 255, 0, 255});
        // A throw-away texture and buffer, never used.
        auto unused = t.device.create_buffer({"unused", 64, gpu::BufferUsage::Vertex});
        (void)unused;
        // The left half of the window, written before the buffer is realised.
        green_quad = *t.device.create_buffer({"left half", 80, gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst});
        std::array<float, 20> left = full_quad;
        // A vertex is five floats, x first, so 5 and 10 are the x of the second and third corners.
        // Setting them to 0 pulls the right edge to the middle. The 20 floats fill the 80-byte
        // buffer exactly.
        left[5] = left[10] = 0.0f;
        EXPECT_TRUE(t.queue.write_buffer(green_quad, 0, bytes_of(left.data(), sizeof left)));
        dropped = {};
    });
    worker.join();
    // Read before the flush, while the worker's objects and deletions are still waiting. The
    // unused buffer never got a GL name, so dropping it adds nothing to the queued deletions,
    // which must be exactly two.
    auto before = t.device.stats();
    EXPECT_GE(before.unrealised_objects, 3u);  // the texture, its sampler, the buffer
    EXPECT_EQ(before.queued_deletions, 2u);    // the texture and sampler the worker dropped
    // The flush on the device's thread has to realise everything the worker made and delete what
    // it dropped, which brings both waiting counts to zero.
    t.queue.flush();
    auto after = t.device.stats();
    EXPECT_EQ(after.unrealised_objects, 0u);
    EXPECT_EQ(after.queued_deletions, 0u);
    EXPECT_GT(after.deleted_names, before.deleted_names);

    // Draws with the worker's vertex buffer and texture, but with the indices, pipeline and tint
    // made on this thread, and returns the image. It does not present, so the same view can be
    // used twice.
    const auto draw_with = [&](const gpu::TextureView& view) {
        auto encoder = t.device.create_command_encoder("worker objects");
        {
            auto pass = encoder.begin_render_pass(clear_pass(view, {0, 0, 0, 1}));
            pass.set_pipeline(q.pipeline);
            pass.set_vertex_buffer(0, green_quad);
            pass.set_index_buffer(q.indices, gpu::IndexFormat::Uint16);
            pass.set_bind_group(0, made);
            const std::uint32_t offset = 0;
            pass.set_bind_group(1, tint, std::span(&offset, 1));
            pass.draw_indexed(6);
        }
        t.queue.submit(encoder.finish());
        return *t.device.read_back(view);
    };
    auto f = acquire(t);
    auto image = draw_with(f.view);
    // x 4 and x 12 lie on either side of the middle: the left one must be the worker's green, the
    // right one the black clear.
    EXPECT_EQ(texel(image, 4, 8), (std::array{0, 255, 0, 255}));
    EXPECT_EQ(texel(image, 12, 8), (std::array{0, 0, 0, 255}));
    // A write from another thread after realisation lands before the next submit.
    std::thread([&] {
        std::array<float, 20> right = full_quad;
        // The opposite of the first write: corners one and four move to the middle and the other
        // two go back to the right edge, so the green half changes sides.
        right[0] = right[15] = 0.0f;
        right[5] = right[10] = 1.0f;
        EXPECT_TRUE(t.queue.write_buffer(green_quad, 0, bytes_of(right.data(), sizeof right)));
    }).join();
    // No flush comes between the write and this draw, so the submit inside draw_with has to apply
    // the write itself. The old contents would leave the green on the left.
    image = draw_with(f.view);
    EXPECT_EQ(texel(image, 4, 8), (std::array{0, 0, 0, 255}));
    EXPECT_EQ(texel(image, 12, 8), (std::array{0, 255, 0, 255}));
}

TEST(GlDevice, NoAdapterWithoutAnOpenGlDisplay) {
    // A video driver without OpenGL, and none at all: what a machine without a
    // display or driver looks like.
    const char* saved = std::getenv("SDL_VIDEODRIVER");
    // Copied into a string because the setenv calls below may change or free the text that getenv
    // points to.
    const std::string restore = saved != nullptr ? saved : "";
    for (const char* driver : {"dummy", "no-such-driver"}) {
        setenv("SDL_VIDEODRIVER", driver, 1);
        // Creating the instance must still succeed without a usable display. The failure belongs
        // to request_adapter, which has to return an error with some text. A new instance is made
        // for each driver, after the variable is set.
        auto instance = gpu::Instance::create({});
        ASSERT_TRUE(instance) << instance.error();
        auto adapter = instance->request_adapter({});
        ASSERT_FALSE(adapter) << driver;
        EXPECT_FALSE(adapter.error().empty());
    }
    setenv("SDL_VIDEODRIVER", restore.c_str(), 1);
}
