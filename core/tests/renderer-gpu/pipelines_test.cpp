// What the pipelines and texture bindings ask of the GPU, the quad, the surface
// format rule and the adapter probe; and texture bindings made on a worker thread.

#include "gl_target.hpp"

#include <horavelle_platform/gpu_recording.hpp>

#include <thread>

using namespace renderer_gpu_test;
namespace rg = horavelle_core::renderer::gpu;

namespace {

// The recorder pointer comes from the instance, so the instance is kept beside it for as long as a
// test reads events.
struct Recording {
    wgpu::Instance instance;
    wgpu::Device device;
    wgpu::Queue queue;
    wgpu::Recorder* recorder = nullptr;
};

// Sets up the recording backend, which notes calls as text and needs no window or GL. The results
// are dereferenced unchecked because the default options provide an adapter.
Recording recording() {
    Recording r;
    r.instance = *wgpu::Instance::create({wgpu::BackendKind::Recording, {}});
    r.recorder = r.instance.recorder();
    auto dq = *r.instance.request_adapter({})->request_device({});
    r.device = dq.device;
    r.queue = dq.queue;
    return r;
}

// Copies the bytes instead of casting the pointer, which avoids alignment and aliasing trouble.
// The division drops a tail shorter than four bytes; the 80-byte quad gives 20 floats.
std::vector<float> floats_of(const std::vector<std::uint8_t>& bytes) {
    std::vector<float> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

}  // namespace

// The whole event list is compared, so an added, missing or reordered creation fails the test, as
// does a changed label, size or usage.
TEST(Pipelines, AreMadeWithTheirLabelsInOrder) {
    auto r = recording();
    auto pipelines = rg::create_pipelines(r.device, wgpu::TextureFormat::Rgba8Unorm);
    const std::vector<std::string> expected{
        "create_shader_module 'Static Shader'",
        "create_shader_module 'Dynamic Shader'",
        "create_bind_group_layout 'texture_bind_group_layout' entries=2",
        "create_bind_group_layout 'transform_bind_group_layout' entries=1",
        "create_pipeline_layout 'Static Pipeline Layout' groups=1",
        "create_pipeline_layout 'Dynamic Pipeline Layout' groups=2",
        "create_render_pipeline 'Static Pipeline' layout='Static Pipeline Layout' cull=Back",
        "create_render_pipeline 'Dynamic Pipeline' layout='Dynamic Pipeline Layout' cull=Back",
        "create_buffer 'Vertex Buffer' size=80 usage=0x28",
        "create_buffer 'Index Buffer' size=12 usage=0x10",
        "create_shader_module 'Fade Shader'",
        "create_bind_group_layout 'Fade Digits Layout' entries=3",
        "create_bind_group_layout 'Fade Uniform Layout' entries=1",
        "create_pipeline_layout 'Fade Pipeline Layout' groups=2",
        "create_render_pipeline 'Fade Pipeline' layout='Fade Pipeline Layout' cull=Back",
        "create_sampler 'Fade Sampler' mag=Nearest min=Nearest mipmap=Nearest",
    };
    EXPECT_EQ(r.recorder->texts(), expected);
    const auto buffers = r.recorder->events_of(wgpu::EventKind::CreateBuffer);
    // Four vertices of five floats each, x, y, z, u, v, make 4 * 5 * 4 = 80 bytes. They run
    // counter-clockwise from the bottom left. v is 1 at the bottom and 0 at the top, so the first
    // texel row lands at the top of the window.
    EXPECT_EQ(floats_of(buffers[0].data),
              (std::vector<float>{-1, -1, 0, 0, 1, 1, -1, 0, 1, 1, 1, 1, 0, 1, 0, -1, 1, 0, 0, 0}));
    // Six little-endian 16-bit indices, 0 1 2 and 0 2 3, make 12 bytes: two counter-clockwise
    // triangles that share the diagonal. That winding matters because the quad pipelines cull back
    // faces.
    EXPECT_EQ(buffers[1].data, (std::vector<std::uint8_t>{0, 0, 1, 0, 2, 0, 0, 0, 2, 0, 3, 0}));
    EXPECT_EQ(pipelines.transform_bind_group_layout.label(), "transform_bind_group_layout");

    // Without the clear, the events of create_pipelines would still stand in front of the
    // crossfade's own.
    r.recorder->clear();
    auto crossfade = rg::create_crossfade_pipeline(r.device, wgpu::TextureFormat::Rgba8Unorm);
    // No vertex or index buffer appears here: the crossfade is drawn from three vertices without
    // one, and with culling off its winding does not matter.
    EXPECT_EQ(r.recorder->texts(), (std::vector<std::string>{
                                       "create_shader_module 'Crossfade Shader'",
                                       "create_bind_group_layout 'Crossfade Layout' entries=2",
                                       "create_pipeline_layout 'Crossfade Pipeline Layout' groups=1",
                                       "create_render_pipeline 'Crossfade Pipeline' layout='Crossfade Pipeline "
                                       "Layout' cull=None",
                                   }));
}

TEST(Pipelines, TextureBindingHoldsThePixmap) {
    auto r = recording();
    auto pixmap = pixmap_of(3, 2, {{1, 2, 3, 4}});
    auto binding = rg::create_texture_bind_group(r.device, r.queue, pixmap, "Background");
    ASSERT_TRUE(binding) << binding.error();
    EXPECT_EQ(binding->texture.width(), 3u);
    EXPECT_EQ(binding->texture.height(), 2u);
    EXPECT_EQ(binding->texture.label(), "Background");
    EXPECT_EQ(binding->bind_group.label(), "texture_bind_group");
    // The binding makes a layout of its own, with the same label and entry count as the one from
    // create_pipelines. The two must stay compatible, since such bindings are set on those
    // pipelines when drawing.
    EXPECT_EQ(r.recorder->texts(), (std::vector<std::string>{
                                       "create_texture 'Background' 3x2 Rgba8Unorm usage=0x6",
                                       "write_texture 'Background' at=0,0 size=3x2",
                                       "create_sampler '' mag=Linear min=Linear mipmap=Nearest",
                                       "create_bind_group_layout 'texture_bind_group_layout' entries=2",
                                       "create_bind_group 'texture_bind_group' layout='texture_bind_group_layout' "
                                       "entries=2",
                                   }));
}

// The limit is set to 64 and the picture is 65 wide, one texel too many. The failure must come
// back as an error that names the picture's label, so that a log reader can tell which one was
// refused.
TEST(Pipelines, TextureBindingRefusesAPictureAboveTheLargestTexture) {
    wgpu::RecordingOptions small;
    small.max_texture_dimension_2d = 64;
    auto instance = *wgpu::Instance::create({wgpu::BackendKind::Recording, small});
    auto dq = *instance.request_adapter({})->request_device({});
    auto binding = rg::create_texture_bind_group(dq.device, dq.queue, *Pixmap::create(65, 1), "Loading Indicator");
    ASSERT_FALSE(binding);
    EXPECT_NE(binding.error().find("'Loading Indicator'"), std::string::npos) << binding.error();
}

// The corners lie at the picture's size divided by the window's: 600 in 800 gives 0.75, and 600 in
// 600 gives 1. A window side of 0 counts as 1, so 5 x 7 in 0 x 0 gives 5 and 7 instead of a
// division by zero.
TEST(Quad, FittedQuadIsCentredAtItsOwnSize) {
    const struct {
        std::uint32_t fw, fh, ww, wh;
        float fx, fy;
    } cases[] = {{600, 600, 800, 600, 0.75f, 1.0f}, {800, 600, 800, 600, 1.0f, 1.0f}, {5, 7, 0, 0, 5.0f, 7.0f}};
    for (const auto& c : cases) {
        const auto bytes = rg::fitted_quad_bytes(c.fw, c.fh, c.ww, c.wh);
        // Vertex order and texture coordinates match the full quad; just the corner positions
        // shrink, so the same index buffer fits.
        EXPECT_EQ(floats_of({bytes.begin(), bytes.end()}),
                  (std::vector<float>{-c.fx, -c.fy, 0, 0, 1, c.fx, -c.fy, 0, 1, 1, c.fx, c.fy, 0, 1, 0, -c.fx, c.fy,
                                      0, 0, 0}));
    }
}

// The listed order decides among formats that are not sRGB. If all are sRGB the first is taken,
// and an empty list gives no format.
TEST(SurfaceFormat, FirstThatIsNotSrgbOrElseTheFirst) {
    using F = wgpu::TextureFormat;
    const struct {
        std::vector<F> listed;
        std::optional<F> chosen;
    } cases[] = {
        {{F::Bgra8UnormSrgb, F::Bgra8Unorm}, F::Bgra8Unorm},
        {{F::Rgba8UnormSrgb, F::Bgra8UnormSrgb}, F::Rgba8UnormSrgb},
        {{F::Rgba8Unorm, F::Bgra8Unorm}, F::Rgba8Unorm},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(rg::choose_surface_format(c.listed), c.chosen);
}

TEST(AdapterProbe, FailsWithoutAnAdapter) {
    wgpu::RecordingOptions none;
    none.has_adapter = false;
    auto without = *wgpu::Instance::create({wgpu::BackendKind::Recording, none});
    auto probe = rg::probe_gpu_adapter(without);
    ASSERT_FALSE(probe);
    EXPECT_EQ(probe.error(), "Failed to find adapter: no adapter");
    // The counterpart with default options shows that the failure above comes from the missing
    // adapter and not from the recording backend itself.
    EXPECT_TRUE(rg::probe_gpu_adapter(*wgpu::Instance::create({wgpu::BackendKind::Recording, {}})));
}

TEST(AdapterProbe, FindsTheGlAdapter) {
    auto instance = wgpu::Instance::create({});
    ASSERT_TRUE(instance) << instance.error();
    auto probe = rg::probe_gpu_adapter(*instance);
    EXPECT_TRUE(probe) << probe.error();
}

// Bindings are created on a second thread, handed over by a flush on this one, and then drawn with
// real GL.
TEST(WorkerThread, TextureBindingsMadeThereAreDrawnHere) {
    GlTarget t;
    REQUIRE_GL(t);
    auto pipelines = rg::create_pipelines(t.device, t.format);
    // Starts out as an error, so a worker that never assigns it fails the check below with a
    // readable text.
    std::expected<rg::TextureBinding, std::string> made = std::unexpected(std::string("not made"));
    std::thread worker([&] {
        made = rg::create_texture_bind_group(t.device, t.queue, pixmap_of(1, 1, {{0, 200, 0, 255}}), "worker");
        // One more, dropped at once: nothing of it reaches GL.
        auto dropped = rg::create_texture_bind_group(t.device, t.queue, pixmap_of(2, 2, {}), "dropped");
        EXPECT_TRUE(dropped);
    });
    // The join must come before the first read of the result: it is what orders the worker's write
    // before this thread's use, as there is no lock.
    worker.join();
    ASSERT_TRUE(made) << made.error();
    t.queue.flush();  // the hand-over
    // Zero means that the flush left nothing pending, neither from the kept binding nor from the
    // dropped one.
    EXPECT_EQ(t.device.stats().unrealised_objects, 0u);
    auto frame = *t.surface.current_texture();
    auto view = frame.texture.create_view();
    auto encoder = t.device.create_command_encoder("worker picture");
    {
        // The inner scope destroys the pass before finish() is called on its encoder.
        auto pass = encoder.begin_render_pass({"pass", {{view, wgpu::LoadOp::Clear, {0, 0, 0, 1}, wgpu::StoreOp::Store}}});
        pass.set_pipeline(pipelines.static_pipeline);
        pass.set_vertex_buffer(0, pipelines.vertex_buffer);
        pass.set_index_buffer(pipelines.index_buffer, wgpu::IndexFormat::Uint16);
        pass.set_bind_group(0, made->bind_group);
        pass.draw_indexed(6);
    }
    t.queue.submit(encoder.finish());
    // A single texel stretched over the window gives its colour at the centre too. The frame was
    // cleared to black, so green proves that the worker's texture was drawn.
    EXPECT_EQ(texel(*t.device.read_back(view), 8, 8), (Rgba{0, 200, 0, 255}));
}
