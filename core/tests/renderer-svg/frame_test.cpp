// Hand-over, frames, restyles, crossfades and resizes on the recording GPU
// back end, with worker jobs run when the test says.

#include "renderer-svg/renderer_support.hpp"
#include "support/log_capture.hpp"

#include <gtest/gtest.h>

#include "builtin_face/builtin_face.hpp"

#include <cstring>

namespace {

using namespace renderer_svg_test;

class Renderer : public ::testing::Test {
protected:
    std::shared_ptr<World> world = std::make_shared<World>();
    wgpu::Instance instance = recording_instance(800, 600);
    std::shared_ptr<TestWindow> window = std::make_shared<TestWindow>(WindowSize{800, 600});
    std::optional<sr::SvgRendererPreparation> preparation;
    std::unique_ptr<sr::SvgClockRenderer> renderer;

    void build(const std::string& svg = TEST_FACE) {
        auto made = sr::SvgClockRenderer::create(svg, window, {}, services_of(world, instance));
        ASSERT_TRUE(made) << made.error().message;
        preparation.emplace(std::move(*made));
    }
    // Builds, runs the preparation worker and hands the face over.
    void hand_over(const std::string& svg = TEST_FACE) {
        build(svg);
        world->run_job();
        auto poll = sr::SvgClockRenderer::finish_preparation(*preparation);
        ASSERT_TRUE(std::holds_alternative<std::unique_ptr<sr::SvgClockRenderer>>(poll));
        renderer = std::move(std::get<std::unique_ptr<sr::SvgClockRenderer>>(poll));
        preparation.reset();
    }
    wgpu::Recorder& recorder() { return *instance.recorder(); }
    std::vector<std::string> gpu() { return recorder().texts(); }
    // Draws at 12:mm:ss after moving the clock on by `step`.
    void frame(std::uint32_t minute, std::uint32_t second, std::chrono::milliseconds step = 0ms) {
        world->now += step;
        renderer->render({12, minute, second, 0});
    }
};

TEST_F(Renderer, PollingDrawsLoadingFramesUntilTheWorkerAnswersThenHandsOver) {
    horavelle_test::LogCapture log;
    build();
    recorder().clear();
    const struct {
        std::chrono::milliseconds step;
        std::size_t frames;
    } polls[] = {{5ms, 0}, {11ms, 1}, {5ms, 1}, {16ms, 2}};
    for (const auto& p : polls) {
        world->now += p.step;
        EXPECT_TRUE(std::holds_alternative<sr::NotReady>(sr::SvgClockRenderer::finish_preparation(*preparation)));
        EXPECT_EQ(count_prefix(gpu(), "present"), p.frames);
    }
    world->run_job();
    recorder().clear();
    log.clear();
    auto poll = sr::SvgClockRenderer::finish_preparation(*preparation);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<sr::SvgClockRenderer>>(poll));
    const auto& handed = *std::get<std::unique_ptr<sr::SvgClockRenderer>>(poll);

    // 400 x 200 fitted into the box 720 x 540: 720 x 360; the preview a third of the box.
    EXPECT_EQ(handed.fitted_size(), (sr::PixelSize{720, 360}));
    EXPECT_EQ(handed.renderer_count(), 3u);  // hand, sprite, badge
    EXPECT_TRUE(handed.needs_full_background());
    const std::vector<std::string> expected{
        "write_buffer 'Vertex Buffer' offset=0 size=80",
        "create_texture 'Background' 240x120 Rgba8Unorm usage=0x6",
    };
    const auto handed_over = gpu();
    ASSERT_GE(handed_over.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(handed_over.begin(), handed_over.begin() + 2), expected)
        << ::testing::PrintToString(handed_over);
    const auto quad = recorder().events_of(wgpu::EventKind::WriteBuffer).at(0).data;
    const auto fitted = horavelle_core::renderer::gpu::fitted_quad_bytes(720, 360, 800, 600);
    EXPECT_TRUE(std::equal(quad.begin(), quad.end(), fitted.begin(), fitted.end()));
    EXPECT_FALSE(contains(gpu(), "present"));
    EXPECT_EQ(count_prefix(log.texts(), "Startup: preview preparation took "), 1u);
    EXPECT_EQ(count_prefix(log.texts(), "Startup: total "), 1u);

    // After the hand-over: not ready, nothing drawn, nothing logged.
    recorder().clear();
    log.clear();
    world->now += 1s;
    EXPECT_TRUE(std::holds_alternative<sr::NotReady>(sr::SvgClockRenderer::finish_preparation(*preparation)));
    EXPECT_TRUE(gpu().empty());
    EXPECT_TRUE(log.texts().empty());
}

TEST_F(Renderer, AWorkerThatEndsWithoutAnswerOrWithAFailureFailsThePreparation) {
    build();
    world->drop_job();
    auto poll = sr::SvgClockRenderer::finish_preparation(*preparation);
    ASSERT_TRUE(std::holds_alternative<sr::PreparationError>(poll));
    EXPECT_EQ(std::get<sr::PreparationError>(poll).message, "Renderer preparation panicked");

    // A sprite whose frames are not groups cannot be prepared.
    preparation.reset();
    std::string broken = TEST_FACE;
    broken.replace(broken.find("<g id=\"s_0\">"), 12, "<g id=\"x_0\">");
    broken.replace(broken.find("<g id=\"s_1\">"), 12, "<g id=\"x_1\">");
    build(broken);
    world->run_job();
    poll = sr::SvgClockRenderer::finish_preparation(*preparation);
    ASSERT_TRUE(std::holds_alternative<sr::PreparationError>(poll));
    EXPECT_NE(std::get<sr::PreparationError>(poll).message.find("s_0"), std::string::npos)
        << std::get<sr::PreparationError>(poll).message;

    // A document the XML reader takes but the drawing parser refuses.
    preparation.reset();
    build(R"(<html xmlns="http://www.w3.org/1999/xhtml"><body/></html>)");
    world->run_job();
    poll = sr::SvgClockRenderer::finish_preparation(*preparation);
    ASSERT_TRUE(std::holds_alternative<sr::PreparationError>(poll));
    EXPECT_EQ(std::get<sr::PreparationError>(poll).message.rfind("Failed to parse SVG: ", 0), 0u)
        << std::get<sr::PreparationError>(poll).message;
}

TEST_F(Renderer, AFrameDrawsTheBackgroundThenEveryElement) {
    hand_over();
    recorder().clear();
    frame(0, 0);
    // The first frame asks for the full-size background.
    EXPECT_EQ(world->jobs.size(), 1u);
    EXPECT_TRUE(renderer->background_pending());
    const auto texts = gpu();
    const auto pass = std::find(texts.begin(), texts.end(),
                                "begin_render_pass 'SvgClock Render Pass' target='Surface Texture' 800x600 clear=(0,0,0,1)");
    ASSERT_NE(pass, texts.end());
    EXPECT_EQ(texts.front(), "acquire_frame 800x600");
    EXPECT_TRUE(contains(texts, "submit 'SvgClock Render Encoder'"));
    const std::vector<std::string> start(pass, pass + 6);
    const std::vector<std::string> expected{
        "begin_render_pass 'SvgClock Render Pass' target='Surface Texture' 800x600 clear=(0,0,0,1)",
        "set_vertex_buffer 0 'Vertex Buffer' offset=0 size=80",
        "set_index_buffer 'Index Buffer' Uint16 offset=0 size=12",
        "set_pipeline 'Static Pipeline'",
        "set_bind_group 0 'texture_bind_group' offsets=[]",
        "draw_indexed indices=6 instances=1 first_index=0 base_vertex=0 first_instance=0",
    };
    EXPECT_EQ(start, expected);
    // The hand turns on the Dynamic pipeline; the sprite and the badge are static.
    std::vector<std::string> pipelines;
    for (auto it = pass + 6; it != texts.end(); ++it) {
        if (it->rfind("set_pipeline", 0) == 0) pipelines.push_back(*it);
    }
    EXPECT_EQ(pipelines, (std::vector<std::string>{"set_pipeline 'Dynamic Pipeline'", "set_pipeline 'Static Pipeline'",
                                                   "set_pipeline 'Static Pipeline'"}));
    EXPECT_EQ(texts.back(), "present");
    EXPECT_FALSE(renderer->next_wake_up());  // nothing moves between the seconds

    // The background arrives: the next frame shows it at the box's full size.
    horavelle_test::LogCapture log;
    world->run_job();
    recorder().clear();
    frame(0, 1, 1000ms);
    EXPECT_TRUE(contains(gpu(), "create_texture 'Background' 720x360 Rgba8Unorm usage=0x6"));
    EXPECT_TRUE(contains(log.texts(), "Full size background ready 1s after the preview"));
    EXPECT_FALSE(renderer->background_pending());
    EXPECT_EQ(renderer->background().texture.width(), 720u);
}

TEST_F(Renderer, NoSurfaceFrameConfiguresTheSurfaceAgainAndSubmitsNothing) {
    hand_over();
    frame(0, 0);
    recorder().set_frames_available(false);
    recorder().clear();
    frame(0, 1, 1s);
    EXPECT_EQ(gpu(), (std::vector<std::string>{"acquire_frame failed: no frame available",
                                               "configure_surface 800x600 Rgba8Unorm Fifo Opaque"}))
        << ::testing::PrintToString(gpu());
    recorder().set_frames_available(true);
    recorder().clear();
    frame(0, 2, 1s);
    EXPECT_TRUE(contains(gpu(), "present"));
}

TEST_F(Renderer, ARuleWithAFadeCrossfadesTheOldLookOut) {
    hand_over();
    frame(29, 0);
    world->run_all();  // the full-size background
    frame(29, 1, 1s);

    horavelle_test::LogCapture log;
    frame(30, 0, 1s);
    EXPECT_TRUE(contains(log.texts(), "The style of the clock changed, drawing it again"));
    EXPECT_TRUE(renderer->restyle_pending());
    EXPECT_EQ(world->jobs.size(), 1u);
    world->run_job();

    recorder().clear();
    frame(30, 1, 250ms);
    EXPECT_TRUE(renderer->crossfading());
    EXPECT_TRUE(contains(log.texts(), "New style drawn in 250ms"));
    EXPECT_TRUE(contains(log.texts(), "The old style fades out in 800ms"));
    EXPECT_NE(renderer->background_svg().find("id=\"dial\""), std::string::npos);
    EXPECT_EQ(renderer->background_svg().find("id=\"deco\""), std::string::npos);
    auto texts = gpu();
    EXPECT_TRUE(contains(texts, "create_render_pipeline 'Crossfade Pipeline' layout='Crossfade Pipeline Layout' cull=None"));
    EXPECT_TRUE(contains(texts, "create_texture 'Crossfade Old Frame' 800x600 Rgba8Unorm usage=0x14"));
    std::vector<std::string> passes;
    for (const auto& t : texts) {
        if (t.rfind("begin_render_pass", 0) == 0) passes.push_back(t);
    }
    EXPECT_EQ(passes, (std::vector<std::string>{
                          "begin_render_pass 'SvgClock Render Pass' target='Surface Texture' 800x600 clear=(0,0,0,1)",
                          "begin_render_pass 'SvgClock Render Pass' target='Crossfade Old Frame' 800x600 clear=(0,0,0,1)",
                          "begin_render_pass 'Crossfade Render Pass' target='Surface Texture' 800x600 load",
                      }));
    EXPECT_TRUE(contains(texts, "draw vertices=3 instances=1 first_vertex=0 first_instance=0"));
    EXPECT_EQ(renderer->next_wake_up(), world->now + 16ms);

    // 200 ms into the crossfade: three quarters of the old frame are seen.
    recorder().clear();
    frame(30, 1, 200ms);
    float opacity[4] = {};
    for (const auto& e : recorder().events_of(wgpu::EventKind::WriteBuffer)) {
        if (e.label == "Crossfade Opacity") std::memcpy(opacity, e.data.data(), 16);
    }
    for (float o : opacity) EXPECT_FLOAT_EQ(o, 0.75f);

    // Style changes wait until the crossfade has ended.
    log.clear();
    frame(29, 2, 100ms);
    EXPECT_FALSE(renderer->restyle_pending());
    frame(29, 3, 500ms);  // 800 ms: over, and the change is noticed in this frame
    EXPECT_FALSE(renderer->crossfading());
    EXPECT_TRUE(renderer->restyle_pending());
    EXPECT_FALSE(renderer->next_wake_up());
}

TEST_F(Renderer, ANewSizeFactorReplacesTheLookAtOnce) {
    hand_over();
    world->local = {19, 29, 0, 0};
    frame(29, 0);
    world->run_all();
    horavelle_test::LogCapture log;
    renderer->render({20, 30, 0, 0});  // half the window, and the decoration hidden with a fade
    world->run_job();
    renderer->render({20, 30, 1, 0});
    EXPECT_FALSE(renderer->crossfading());
    EXPECT_FLOAT_EQ(renderer->size_factor(), 0.5f);
    EXPECT_EQ(renderer->fitted_size(), (sr::PixelSize{400, 200}));
    EXPECT_FALSE(contains_prefix(log.texts(), "The old style fades out"));
}

TEST_F(Renderer, ARestyleDropsALateBackgroundWhichIsNeverShown) {
    hand_over();
    frame(29, 0);  // asks for the full-size background: left waiting
    ASSERT_EQ(world->jobs.size(), 1u);
    frame(30, 0, 1s);  // the style changes: a restyle job too
    ASSERT_EQ(world->jobs.size(), 2u);
    auto background_job = std::move(world->jobs.front());
    world->jobs.erase(world->jobs.begin());
    world->run_job();  // the restyle
    frame(30, 1, 1s);
    EXPECT_FALSE(renderer->background_pending());
    const auto shown = renderer->background().texture;

    horavelle_test::LogCapture log;
    background_job();  // its send fails: nobody waits
    frame(30, 2, 1s);
    EXPECT_FALSE(contains_prefix(log.texts(), "Full size background ready"));
    EXPECT_EQ(renderer->background().texture.impl_, shown.impl_);
}

TEST_F(Renderer, ResizeRebuildsForTheNewSize) {
    hand_over();
    frame(0, 0);
    horavelle_test::LogCapture log;
    recorder().clear();

    renderer->resize(0, 600);
    renderer->resize(800, 0);
    EXPECT_TRUE(gpu().empty());
    EXPECT_TRUE(log.texts().empty());
    renderer->resize(800, 600);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Resize to unchanged size 800x600 - skipped"}));
    EXPECT_TRUE(gpu().empty());

    log.clear();
    const auto old_pipelines = renderer->pipelines();
    renderer->resize(1000, 500);
    const auto texts = gpu();
    EXPECT_EQ(texts.front(), "configure_surface 1000x500 Rgba8Unorm Fifo Opaque");
    // Box 900 x 450, preview 300 x 150, fitted 900 x 450.
    EXPECT_TRUE(contains(texts, "create_texture 'Background' 300x150 Rgba8Unorm usage=0x6"));
    EXPECT_EQ(renderer->fitted_size(), (sr::PixelSize{900, 450}));
    EXPECT_NE(renderer->pipelines(), old_pipelines);
    EXPECT_TRUE(renderer->needs_full_background());
    EXPECT_FALSE(renderer->background_pending());
    const auto lines = log.texts();
    EXPECT_TRUE(contains_prefix(lines, "Resize: background preview took "));
    EXPECT_TRUE(contains_prefix(lines, "Resize: element renderers took "));
    EXPECT_TRUE(contains_prefix(lines, "Resize: total "));

    recorder().set_surface_size(1000, 500);
    world->drop_job();  // the old size's background, abandoned
    frame(0, 1, 1s);
    EXPECT_EQ(world->jobs.size(), 1u);  // a full-size background for the new size
    world->run_job();
    recorder().clear();
    frame(0, 2, 1s);
    EXPECT_TRUE(contains(gpu(), "create_texture 'Background' 900x450 Rgba8Unorm usage=0x6"));
}

TEST_F(Renderer, AResizeAbandonsARunningRestyleAndTheNextFrameStartsAFreshOneWithoutFade) {
    hand_over();
    frame(29, 0);
    world->run_all();
    frame(30, 0, 1s);
    ASSERT_TRUE(renderer->restyle_pending());
    auto stale = std::move(world->jobs.front());
    world->jobs.clear();

    renderer->resize(1000, 500);
    recorder().set_surface_size(1000, 500);
    EXPECT_FALSE(renderer->restyle_pending());
    EXPECT_FALSE(renderer->style().last_values().has_value());
    stale();  // the abandoned worker finishes; its result goes nowhere

    horavelle_test::LogCapture log;
    frame(30, 1, 1s);
    EXPECT_TRUE(contains(log.texts(), "The style of the clock changed, drawing it again"));
    ASSERT_EQ(world->jobs.size(), 2u);  // the restyle and the full-size background
    world->run_all();
    frame(30, 2, 1s);
    EXPECT_FALSE(renderer->crossfading());
    EXPECT_FALSE(contains_prefix(log.texts(), "The old style fades out"));
    EXPECT_EQ(renderer->background_svg().find("id=\"deco\""), std::string::npos);
}

TEST_F(Renderer, AResizeEndsACrossfade) {
    hand_over();
    frame(29, 0);
    world->run_all();
    frame(30, 0, 1s);
    world->run_all();
    frame(30, 1, 10ms);
    ASSERT_TRUE(renderer->crossfading());
    renderer->resize(640, 480);
    EXPECT_FALSE(renderer->crossfading());
}

TEST_F(Renderer, ADigitsNewValueIsShownInTheFrameAfterItsJobEndsWithNoFramesMeanwhile) {
    const std::string face = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="200">
  <rect id="dial" width="400" height="200" fill="#204060"/>
  <g id="num"><text x="100" y="100" font-size="40" fill="#ffffff">0</text></g>
  <metadata><horavelle><text id="num" value="$second"/></horavelle></metadata>
</svg>)svg";
    auto digit_textures = [&] {
        std::size_t n = 0;
        for (const auto& e : recorder().events_of(wgpu::EventKind::CreateTexture))
            if (e.label == "num Texture") ++n;
        return n;
    };
    hand_over(face);
    frame(0, 0);
    world->run_all();  // the full-size background
    frame(0, 0, 1s);
    window->redraw_requested = false;

    frame(0, 3, 1s);
    ASSERT_EQ(world->jobs.size(), 1u);  // the digit's 3
    EXPECT_FALSE(renderer->next_wake_up());  // no frames while the job runs
    EXPECT_FALSE(window->redraw_requested);

    const std::size_t before = digit_textures();
    world->run_job();
    EXPECT_EQ(digit_textures(), before + 1);
    EXPECT_TRUE(window->redraw_requested);  // the job's end wakes the event loop...
    EXPECT_EQ(renderer->next_wake_up(), world->now + 16ms);  // ...for a frame as soon as the last one is 16 ms old
    frame(0, 3, 16ms);
    EXPECT_FALSE(renderer->next_wake_up());  // taken
    EXPECT_TRUE(world->jobs.empty());

    // A job that ends after its renderer is gone asks for nothing.
    frame(0, 4, 1s);
    ASSERT_EQ(world->jobs.size(), 1u);
    renderer.reset();
    window->redraw_requested = false;
    world->run_job();
    EXPECT_FALSE(window->redraw_requested);
}

TEST_F(Renderer, AHandReadingTheMillisecondAsksForFrequentFrames) {
    std::string svg = TEST_FACE;
    svg.replace(svg.find("$second * 6"), 11, "$millisecond * 0.36");
    hand_over(svg);
    frame(0, 0);
    EXPECT_EQ(renderer->next_wake_up(), world->now + 16ms);
}

}  // namespace

namespace {

using namespace renderer_svg_test;
namespace builtin = horavelle_windows::builtin_face;

// The built-in face through the whole preparation on the recording back end.
std::unique_ptr<sr::SvgClockRenderer> built_in(const std::shared_ptr<World>& world, const wgpu::Instance& instance,
                                               const horavelle_core::settings::SettingsMap& overrides) {
    const auto settings = horavelle_core::settings::fill_setting_defaults(overrides, builtin::BUILTIN_FACE_OPTIONS);
    auto made = sr::SvgClockRenderer::create(std::string(builtin::BUILTIN_FACE_SVG),
                                             std::make_shared<TestWindow>(WindowSize{1280, 720}), settings,
                                             services_of(world, instance));
    if (!made) return nullptr;
    world->run_job();
    auto poll = sr::SvgClockRenderer::finish_preparation(*made);
    auto* ready = std::get_if<std::unique_ptr<sr::SvgClockRenderer>>(&poll);
    return ready ? std::move(*ready) : nullptr;
}

TEST(BuiltInFace, ShownRowsGetRenderersAndABeadThatChangesFadesWithFrequentFrames) {
    const struct {
        bool seconds;
        std::size_t renderers;  // visible bead sprites and the badge
    } cases[] = {{true, 18 + 1}, {false, 12 + 1}};
    for (const auto& c : cases) {
        auto world = std::make_shared<World>();
        auto instance = recording_instance(1280, 720);
        horavelle_core::settings::SettingsMap overrides;
        overrides.insert("seconds", horavelle_core::settings::OptionValue::boolean(c.seconds));
        auto renderer = built_in(world, instance, overrides);
        ASSERT_TRUE(renderer);
        EXPECT_EQ(renderer->renderer_count(), c.renderers) << c.seconds;
        EXPECT_EQ(renderer->background_svg().find("id=\"glass\""), std::string::npos);  // no glass by default

        renderer->render({12, 34, 56, 0});
        EXPECT_FALSE(renderer->next_wake_up());
        instance.recorder()->clear();
        world->now += 1s;
        renderer->render({12, 35, 57, 0});  // the minute's and the second's lowest beads change
        EXPECT_TRUE(contains(instance.recorder()->texts(), "set_pipeline 'Fade Pipeline'"));
        EXPECT_EQ(renderer->next_wake_up(), world->now + 16ms);
        EXPECT_FALSE(renderer->restyle_pending());  // the rules read options only
    }
}

}  // namespace

namespace {

using namespace renderer_svg_test;

TEST(LargeWindow, ABackgroundLargerThanTheGpuDrawsIsLoggedAndThePreviewStays) {
    auto world = std::make_shared<World>();
    wgpu::RecordingOptions small_gpu;
    small_gpu.max_texture_dimension_2d = 1024;
    auto instance = recording_instance(1000, 600, small_gpu);
    auto made = sr::SvgClockRenderer::create(TEST_FACE, std::make_shared<TestWindow>(WindowSize{1000, 600}), {},
                                             services_of(world, instance));
    ASSERT_TRUE(made);
    world->run_job();
    auto poll = sr::SvgClockRenderer::finish_preparation(*made);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<sr::SvgClockRenderer>>(poll));
    auto renderer = std::move(std::get<std::unique_ptr<sr::SvgClockRenderer>>(poll));

    horavelle_test::LogCapture log;
    instance.recorder()->clear();
    renderer->resize(2000, 1200);  // beyond the GPU's largest surface
    instance.recorder()->set_surface_size(2000, 1200);
    renderer->render({12, 0, 0, 0});
    world->run_all();
    renderer->render({12, 0, 1, 0});
    EXPECT_TRUE(contains_prefix(log.texts(), "Full size background failed: "));
    EXPECT_EQ(renderer->background().texture.width(), 600u);  // the preview of the box 1800 x 1080
    EXPECT_FALSE(contains(instance.recorder()->texts(), "present"));
}

}  // namespace
