// The recording back end: what a frame asks of the GPU, without GL.

#include "gl_fixture.hpp"

#include "horavelle_platform/gpu_recording.hpp"

#include <thread>

namespace gpu = horavelle_platform::gpu;
using namespace gpu_test;

namespace {

// The objects of one recording device, kept together for the length of a test. The recorder is a
// plain pointer got from the instance, so the instance is kept beside it.
struct Recording {
    gpu::Instance instance;
    gpu::Surface surface;
    gpu::Adapter adapter;
    gpu::Device device;
    gpu::Queue queue;
    gpu::Recorder* recorder = nullptr;
};

// Walks the usual chain from instance to surface, adapter, device and queue, with a 40x30 surface
// that has no window handles. The surface is left unconfigured, so a test that wants frames calls
// configure() first.
Recording make_recording(gpu::RecordingOptions options = {}) {
    Recording r;
    r.instance = *gpu::Instance::create({gpu::BackendKind::Recording, std::move(options)});
    r.recorder = r.instance.recorder();
    r.surface = *r.instance.create_surface({nullptr, nullptr, 40, 30});
    r.adapter = *r.instance.request_adapter({&r.surface});
    auto dq = *r.adapter.request_device({});
    r.device = dq.device;
    r.queue = dq.queue;
    return r;
}

}  // namespace

TEST(Recording, NotesAFrameInOrder) {
    auto r = make_recording();
    ASSERT_TRUE(r.surface.configure(r.device, {gpu::TextureUsage::RenderAttachment, gpu::TextureFormat::Rgba8Unorm,
                                               40, 30}));
    auto q = make_quad_pipeline(r.device, gpu::TextureFormat::Rgba8Unorm);
    auto texture = texture_group(r.device, r.queue, q, 2, 1, std::vector<std::uint8_t>(8, 255));
    auto tint = tint_group(r.device, q, {{1, 1, 1, 1}});
    // Drops the events of the set-up above, so that the expected list can begin with the frame's
    // own first call.
    r.recorder->clear();

    auto frame = *r.surface.current_texture();
    auto encoder = r.device.create_command_encoder("Frame Encoder");
    {
        // The pass lives in its own block because its end of life is what ends it; there is no
        // explicit call, and the encoder is finished only after that.
        auto pass = encoder.begin_render_pass(
            {"Frame Pass", {{frame.texture.create_view(), gpu::LoadOp::Clear, {0, 0, 0, 1}, gpu::StoreOp::Store}}});
        pass.set_pipeline(q.pipeline);
        pass.set_vertex_buffer(0, q.vertices);
        pass.set_index_buffer(q.indices, gpu::IndexFormat::Uint16);
        pass.set_bind_group(0, texture);
        const std::uint32_t offset = 0;
        pass.set_bind_group(1, tint, std::span(&offset, 1));
        pass.draw_indexed(6);
    }
    // Written after the pass was encoded, yet expected before it: a queue write is noted at once,
    // while the encoded commands are noted when their buffer is submitted.
    ASSERT_TRUE(r.queue.write_buffer(q.vertices, 0, bytes_of(full_quad.data(), sizeof full_quad)));
    r.queue.submit(encoder.finish());
    frame.present();

    // The pass's commands follow the submit line that carries them. The sizes come from the
    // fixture: 20 floats of 4 bytes make 80, and 6 indices of 2 bytes make 12.
    const std::vector<std::string> expected{
        "acquire_frame 40x30",
        "write_buffer 'test vertices' offset=0 size=80",
        "submit 'Frame Encoder'",
        "begin_render_pass 'Frame Pass' target='Surface Texture' 40x30 clear=(0,0,0,1)",
        "set_pipeline 'test pipeline'",
        "set_vertex_buffer 0 'test vertices' offset=0 size=80",
        "set_index_buffer 'test indices' Uint16 offset=0 size=12",
        "set_bind_group 0 'test texture group' offsets=[]",
        "set_bind_group 1 'test tint group' offsets=[0]",
        "draw_indexed indices=6 instances=1 first_index=0 base_vertex=0 first_instance=0",
        "end_render_pass",
        "present",
    };
    EXPECT_EQ(r.recorder->texts(), expected);
    const auto writes = r.recorder->events_of(gpu::EventKind::WriteBuffer);
    // An assertion rather than an expectation, since the next line reads the first element.
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].data.size(), 80u);
}

TEST(Recording, NotesCreationsWithLabelsSizesAndThreads) {
    auto r = make_recording();
    // Creates the texture off the thread that made the device, to see on_device_thread come out
    // false. Joining before the buffer is created fixes the order of the two events.
    std::thread([&] {
        auto texture = r.device.create_texture({"Glyph a 3 Texture", 12, 20, 1, 1, 1, gpu::TextureFormat::Rgba8Unorm,
                                                gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst});
        ASSERT_TRUE(texture);
    }).join();
    auto buffer = r.device.create_buffer({"hand Transform Buffer", 80,
                                          gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
    ASSERT_TRUE(buffer);
    const auto events = r.recorder->events();
    ASSERT_EQ(events.size(), 2u);
    // The usage is the combined flags in hexadecimal: 0x6 for TextureBinding with CopyDst here,
    // 0x48 for a buffer's Uniform with CopyDst below.
    EXPECT_EQ(events[0].text, "create_texture 'Glyph a 3 Texture' 12x20 Rgba8Unorm usage=0x6");
    EXPECT_FALSE(events[0].on_device_thread);
    EXPECT_EQ(events[1].text, "create_buffer 'hand Transform Buffer' size=80 usage=0x48");
    EXPECT_EQ(events[1].label, "hand Transform Buffer");
    EXPECT_TRUE(events[1].on_device_thread);
}

TEST(Recording, SurfaceFramesFollowTheRecorder) {
    auto r = make_recording();
    EXPECT_FALSE(r.surface.current_texture());  // not configured
    ASSERT_TRUE(r.surface.configure(r.device, {gpu::TextureUsage::RenderAttachment, gpu::TextureFormat::Rgba8Unorm,
                                               40, 30}));
    EXPECT_TRUE(r.surface.current_texture());
    r.recorder->set_frames_available(false);
    EXPECT_FALSE(r.surface.current_texture());
    // Frames are made available again first, so that the next refusal can come only from the size:
    // the surface is configured for 40x30 and now measures 50x30.
    r.recorder->set_frames_available(true);
    r.recorder->set_surface_size(50, 30);
    auto outdated = r.surface.current_texture();
    ASSERT_FALSE(outdated);
    EXPECT_NE(outdated.error().find("outdated"), std::string::npos);
}

TEST(Recording, OptionsStandForMissingHardware) {
    // Hardware can be missing at two stages, each tried with its own instance: here no adapter is
    // found, further down an adapter is found but gives no device.
    gpu::RecordingOptions no_gpu;
    no_gpu.has_adapter = false;
    auto instance = *gpu::Instance::create({gpu::BackendKind::Recording, no_gpu});
    EXPECT_FALSE(instance.request_adapter({}));

    gpu::RecordingOptions no_device;
    no_device.device_request_fails = true;
    // The order counts too, because the capabilities are compared with this list element by
    // element.
    no_device.surface_formats = {gpu::TextureFormat::Bgra8UnormSrgb, gpu::TextureFormat::Bgra8Unorm};
    auto other = *gpu::Instance::create({gpu::BackendKind::Recording, no_device});
    auto adapter = other.request_adapter({});
    ASSERT_TRUE(adapter);
    EXPECT_EQ(adapter->info().backend, gpu::BackendKind::Recording);
    EXPECT_FALSE(adapter->request_device({}));
    auto surface = *other.create_surface({nullptr, nullptr, 8, 8});
    EXPECT_EQ(surface.capabilities(*adapter).formats, no_device.surface_formats);
}

TEST(Recording, RefusesABadCommandBufferAsAWhole) {
    auto r = make_recording();
    auto q = make_quad_pipeline(r.device, gpu::TextureFormat::Rgba8Unorm);
    // Lacks RenderAttachment on purpose, so the pass below has a target it may not draw to.
    auto target = *r.device.create_texture({"sampled only", 4, 4, 1, 1, 1, gpu::TextureFormat::Rgba8Unorm,
                                            gpu::TextureUsage::TextureBinding});
    auto encoder = r.device.create_command_encoder("bad");
    {
        auto pass = encoder.begin_render_pass({"pass", {{target.create_view(), gpu::LoadOp::Clear, {}, gpu::StoreOp::Store}}});
        pass.set_vertex_buffer(0, q.indices);  // an index buffer is no vertex buffer
    }
    // Clears after encoding, so that what remains is the outcome of the submit alone.
    r.recorder->clear();
    r.queue.submit(encoder.finish());
    const auto texts = r.recorder->texts();
    // One line in all: neither the pass nor its commands are noted. Of the two mistakes the text
    // names the target's, which comes before the wrong vertex buffer.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "submit 'bad' refused: render pass 'pass': texture 'sampled only' lacks the render attachment usage");
}
