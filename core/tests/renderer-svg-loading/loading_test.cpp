// The loading indicator: its timing curve and angles, the frames it asks for,
// and one frame drawn with GL and saved as a PNG.

#include "horavelle_core/renderer/svg/loading.hpp"

#include "renderer-gpu/gl_target.hpp"
#include "support/log_capture.hpp"

#include <horavelle_platform/gpu_recording.hpp>

#include <algorithm>

namespace loading = horavelle_core::renderer::svg::loading;
namespace rg = horavelle_core::renderer::gpu;
namespace wgpu = horavelle_platform::gpu;
using namespace std::chrono_literals;
using Clock = loading::LoadingIndicator::Clock;

// The pause comes only once, at the start. 1400 ms is 1100 ms into the first turn, half of 2200
// ms, hence 180 degrees. 3600 ms is 3300 ms after the pause, which leaves 1100 ms of the second
// turn and again 180 degrees.
TEST(LoadingAnimation, PausesThenTurnsOnceEvery2_2Seconds) {
    const struct {
        std::chrono::nanoseconds elapsed;
        float angle;
    } cases[] = {
        {0ms, 0.0f}, {299ms, 0.0f}, {300ms, 0.0f}, {1400ms, 180.0f}, {2500ms, 0.0f}, {3600ms, 180.0f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(loading::animation_angle(c.elapsed), c.angle, 0.05f) << c.elapsed.count();
    }
    // Slow at both ends, fast in the middle.
    const float early = loading::animation_angle(300ms + 220ms);
    // Both windows last 220 ms, a tenth of a turn, which at constant speed would be 36 degrees.
    // The first must stay below that and the one just before the half turn must exceed it.
    const float middle = loading::animation_angle(300ms + 1100ms) - loading::animation_angle(300ms + 880ms);
    EXPECT_LT(early, 36.0f);
    EXPECT_GT(middle, 36.0f);
}

// Besides the fixed points, the curve has to mirror itself around the middle, ease(p) + ease(1 -
// p) = 1, and must not fall between samples.
TEST(LoadingAnimation, EasingRunsFromZeroToOneThroughTheMiddle) {
    EXPECT_NEAR(loading::ease(0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(loading::ease(0.5f), 0.5f, 1e-5f);
    EXPECT_NEAR(loading::ease(1.0f), 1.0f, 1e-6f);
    // The samples run from about 0.05 to 0.95, so p + 0.05 stays at about 1 or below, the end of
    // the curve.
    for (float p = 0.05f; p < 1.0f; p += 0.1f) {
        EXPECT_NEAR(loading::ease(p) + loading::ease(1.0f - p), 1.0f, 1e-4f) << p;
        EXPECT_LE(loading::ease(p), loading::ease(p + 0.05f));
    }
}

// Rounding comes last and does not wrap: 359.96 is written as 360.0. The outer ring takes the
// negated angle, so zero appears there as -0.0, and an exact text comparison has to expect that
// sign.
TEST(LoadingTemplate, AnglesHaveOneDecimalAndTheOuterRingTurnsBack) {
    const struct {
        float angle;
        std::string middle, outer;
    } cases[] = {{0.0f, "rotate(0.0 ", "rotate(-0.0 "}, {90.0f, "rotate(90.0 ", "rotate(-90.0 "},
                 {359.96f, "rotate(360.0 ", "rotate(-360.0 "}};
    for (const auto& c : cases) {
        const auto text = loading::fill_template(c.angle);
        EXPECT_NE(text.find(c.middle), std::string::npos) << text;
        EXPECT_NE(text.find(c.outer), std::string::npos) << text;
        // No brace may be left, which shows that both placeholders were replaced.
        EXPECT_EQ(text.find('{'), std::string::npos);
    }
    const std::string_view t = loading::LOADING_SVG_TEMPLATE;
    EXPECT_NE(t.find(R"(viewBox="0 0 1300 1300")"), std::string::npos);
    EXPECT_NE(t.find(R"(translate(447.92 475.03))"), std::string::npos);
    // With the translation above, the pivot lands at 447.92 + 202.08 = 650 and 475.03 + 174.97 =
    // 650, the centre of the 1300 x 1300 view box. Changing one pair without the other would make
    // the ring wobble.
    EXPECT_NE(t.find(R"(rotate({MIDDLE} 202.08 174.97))"), std::string::npos);
    EXPECT_LT(t.find("{MIDDLE}"), t.find("{OUTER}"));
}

namespace {

// A clock the test sets; every reading moves it on by `per_read`, which stands
// for the time a loading frame takes to draw between its two readings.
struct FakeClock {
    Clock::time_point now;
    std::chrono::nanoseconds per_read{0};
    // Returns the time before the step, so the added time shows only in the next reading.
    Clock::time_point read() {
        const auto t = now;
        now += per_read;
        return t;
    }
};

// An indicator on the recording backend, whose calls can be read back as texts, with a clock the
// test controls.
struct RecordedIndicator {
    wgpu::Instance instance;
    wgpu::Recorder* recorder = nullptr;
    std::shared_ptr<const rg::GpuPipelines> pipelines;
    std::optional<loading::LoadingIndicator> indicator;
    Clock::time_point start = Clock::time_point{} + 1h;
    // Initialised from `start`, so it has to stay declared after it. The indicator's callback
    // holds a copy of this pointer and therefore reads the same clock that draw_at sets.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(FakeClock{start});

    RecordedIndicator(std::uint32_t width, std::uint32_t height) {
        instance = *wgpu::Instance::create({wgpu::BackendKind::Recording, {}});
        recorder = instance.recorder();
        auto surface = *instance.create_surface({nullptr, nullptr, width, height});
        auto dq = *instance.request_adapter({&surface})->request_device({});
        EXPECT_TRUE(surface.configure(dq.device, {wgpu::TextureUsage::RenderAttachment,
                                                  wgpu::TextureFormat::Rgba8Unorm, width, height}));
        pipelines = std::make_shared<const rg::GpuPipelines>(
            rg::create_pipelines(dq.device, wgpu::TextureFormat::Rgba8Unorm));
        indicator.emplace(width, height, dq.device, dq.queue, surface, pipelines,
                          [clock = clock] { return clock->read(); });
        // Drops the calls made during setup, so the recorded list begins with the first frame.
        // That is why the frame test sees the vertex buffer written but not created.
        recorder->clear();
    }
    // The time is absolute, counted from `start`. It replaces whatever the clock had reached
    // through earlier readings.
    void draw_at(std::chrono::nanoseconds since_start) {
        clock->now = start + since_start;
        indicator->draw_frame();
    }
    std::size_t presented() const { return recorder->events_of(wgpu::EventKind::Present).size(); }
};

}  // namespace

// The picture is a square as wide as the shorter side, 600 pixels in an 800 x 600 surface. The
// whole call sequence is compared, so a changed label, order or size fails here.
TEST(LoadingIndicator, DrawsOneFrameWithItsLabelsAndQuad) {
    horavelle_test::LogCapture log;
    RecordedIndicator r(800, 600);
    r.draw_at(0ms);
    const std::vector<std::string> expected{
        "acquire_frame 800x600",
        "write_buffer 'Vertex Buffer' offset=0 size=80",
        "create_texture 'Loading Indicator' 600x600 Rgba8Unorm usage=0x6",
        "write_texture 'Loading Indicator' at=0,0 size=600x600",
        "create_sampler '' mag=Linear min=Linear mipmap=Nearest",
        "create_bind_group_layout 'texture_bind_group_layout' entries=2",
        "create_bind_group 'texture_bind_group' layout='texture_bind_group_layout' entries=2",
        "submit 'Loading Encoder'",
        "begin_render_pass 'Loading Render Pass' target='Surface Texture' 800x600 clear=(0.008,0.008,0.01,1)",
        "set_vertex_buffer 0 'Vertex Buffer' offset=0 size=80",
        "set_index_buffer 'Index Buffer' Uint16 offset=0 size=12",
        "set_pipeline 'Static Pipeline'",
        "set_bind_group 0 'texture_bind_group' offsets=[]",
        "draw_indexed indices=6 instances=1 first_index=0 base_vertex=0 first_instance=0",
        "end_render_pass",
        "present",
    };
    EXPECT_EQ(r.recorder->texts(), expected);
    const auto quad = r.recorder->events_of(wgpu::EventKind::WriteBuffer).at(0).data;
    // The vertex data must be the quad that fits a 600 x 600 picture into 800 x 600, not just any
    // 80 bytes.
    const auto fitted = rg::fitted_quad_bytes(600, 600, 800, 600);
    EXPECT_TRUE(std::equal(quad.begin(), quad.end(), fitted.begin(), fitted.end()));
    // The clock stands still in this test, so the frame's time is exactly the start.
    EXPECT_EQ(r.indicator->last_frame(), r.start);
    const auto texts = log.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Loading indicator frame presented"), texts.end());
}

// The interval counts from the last frame drawn, not from a fixed grid: after 0 ms the next is due
// at 16 ms, and after that one at 32 ms, so 20 ms is refused and 40 ms passes.
TEST(LoadingIndicator, DrawsAtMostOneFrameEvery16Milliseconds) {
    RecordedIndicator r(80, 60);
    const struct {
        std::chrono::milliseconds at;
        std::size_t presented;
    } steps[] = {{0ms, 1}, {5ms, 1}, {15ms, 1}, {16ms, 2}, {20ms, 2}, {40ms, 3}};
    for (const auto& s : steps) {
        r.draw_at(s.at);
        EXPECT_EQ(r.presented(), s.presented) << s.at.count() << " ms";
    }
}

TEST(LoadingIndicator, Counts16MillisecondsFromTheLastPresentedFrame) {
    // Each frame takes 10 ms between the clock reading that lets it through and
    // the present: the next one is due 16 ms after the present, not after the
    // reading, so slow frames never run back to back.
    RecordedIndicator r(80, 60);
    r.clock->per_read = 10ms;
    // The frame let through at 0 ms is presented at 10 ms, so the next is due at 26 ms and 25 ms
    // is still too early. The one at 26 ms is presented at 36 ms, which moves the next to 52 ms.
    const struct {
        std::chrono::milliseconds at;
        std::size_t presented;
        std::chrono::milliseconds last_frame;
    } steps[] = {{0ms, 1, 10ms}, {16ms, 1, 10ms}, {25ms, 1, 10ms}, {26ms, 2, 36ms}, {50ms, 2, 36ms}, {52ms, 3, 62ms}};
    for (const auto& s : steps) {
        r.draw_at(s.at);
        EXPECT_EQ(r.presented(), s.presented) << s.at.count() << " ms";
        EXPECT_EQ(r.indicator->last_frame(), r.start + s.last_frame) << s.at.count() << " ms";
    }
}

// A failed acquire leaves no trace: nothing is submitted or logged and last_frame stays empty. The
// retry 1 ms later is therefore not held back by the 16 ms limit.
TEST(LoadingIndicator, WithoutASurfaceFrameDrawsNothing) {
    horavelle_test::LogCapture log;
    RecordedIndicator r(80, 60);
    r.recorder->set_frames_available(false);
    r.draw_at(0ms);
    EXPECT_EQ(r.presented(), 0u);
    EXPECT_FALSE(r.indicator->last_frame());
    EXPECT_TRUE(r.recorder->events_of(wgpu::EventKind::Submit).empty());
    EXPECT_TRUE(log.texts().empty());
    r.recorder->set_frames_available(true);
    r.draw_at(1ms);
    EXPECT_EQ(r.presented(), 1u);
}

TEST(LoadingIndicator, GlFrameShowsTheLogoCentredOnTheBackground) {
    renderer_gpu_test::GlTarget t(160, 120);
    REQUIRE_GL(t);
    auto pipelines = std::make_shared<const rg::GpuPipelines>(rg::create_pipelines(t.device, t.format));
    auto clock = std::make_shared<FakeClock>(FakeClock{Clock::time_point{} + 1h});
    loading::LoadingIndicator indicator(160, 120, t.device, t.queue, t.surface, pipelines,
                                        [clock] { return clock->read(); });
    // Switched on before drawing, because the image is read back after the frame has been
    // presented.
    t.surface.set_capture_presented(true);
    clock->now += 1000ms;
    indicator.draw_frame();
    auto image = t.surface.last_presented();
    ASSERT_TRUE(image);
    renderer_gpu_test::save_png(*image, "loading-frame.png");
    // The clear colour 0.008, 0.008, 0.01 in eight bits: 0.008 * 255 = 2.04 becomes 2 and 0.01 *
    // 255 = 2.55 becomes 3.
    const renderer_gpu_test::Rgba background{2, 2, 3, 255};
    // The picture is 120 x 120 in the middle; the strips beside it show the background.
    for (std::uint32_t y : {0u, 60u, 119u}) {
        // The picture covers columns 20 to 139, as (160 - 120) / 2 = 20, so columns 5 and 154 lie
        // outside it on either side.
        EXPECT_EQ(renderer_gpu_test::texel(*image, 5, y), background);
        EXPECT_EQ(renderer_gpu_test::texel(*image, 154, y), background);
    }
    std::size_t lit = 0;
    for (std::uint32_t y = 0; y < 120; ++y) {
        for (std::uint32_t x = 20; x < 140; ++x) lit += renderer_gpu_test::texel(*image, x, y) != background;
    }
    // More than a tenth of the square, 1440 of its 14400 pixels, must differ from the background.
    // This shows that a picture was drawn without tying the test to its exact shape.
    EXPECT_GT(lit, 120u * 120u / 10);
}
