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
    // The renderers drawn now, in order.
    std::vector<const horavelle_core::renderer::svg::element::ElementRenderer*> renderers() const {
        std::vector<const horavelle_core::renderer::svg::element::ElementRenderer*> out;
        for (std::size_t i = 0; i < renderer->renderer_count(); ++i) out.push_back(renderer->renderer_at(i));
        return out;
    }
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
    // Box 900 x 450, fitted 900 x 450: the quad is the new one at once.
    EXPECT_EQ(renderer->fitted_size(), (sr::PixelSize{900, 450}));
    const auto quad = recorder().events_of(wgpu::EventKind::WriteBuffer).at(0).data;
    const auto fitted = horavelle_core::renderer::gpu::fitted_quad_bytes(900, 450, 1000, 500);
    EXPECT_TRUE(std::equal(quad.begin(), quad.end(), fitted.begin(), fitted.end()));
    EXPECT_NE(renderer->pipelines(), old_pipelines);
    EXPECT_TRUE(renderer->resize_pending());
    EXPECT_FALSE(renderer->needs_full_background());
    EXPECT_FALSE(renderer->background_pending());
    const auto lines = log.texts();
    EXPECT_TRUE(contains_prefix(lines, "Resize: surface took "));
    EXPECT_TRUE(contains_prefix(lines, "Resize: pipelines and quad took "));
    EXPECT_TRUE(contains_prefix(lines, "Resize: worker started took "));
    EXPECT_TRUE(contains_prefix(lines, "Resize: total "));

    recorder().set_surface_size(1000, 500);
    world->drop_job();  // the old size's background, abandoned
    world->run_job();   // the look for the new size
    recorder().clear();
    frame(0, 1, 1s);
    // Its quick background is a third of the box: 300 x 150.
    EXPECT_TRUE(contains(gpu(), "create_texture 'Background' 300x150 Rgba8Unorm usage=0x6"));
    EXPECT_EQ(renderer->background().texture.width(), 300u);
    EXPECT_TRUE(contains(log.texts(), "Look for 1000x500 drawn in 1s"));
    EXPECT_FALSE(renderer->resize_pending());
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
    EXPECT_TRUE(renderer->resize_pending());  // the abandoned restyle is not waited for
    EXPECT_FALSE(renderer->style().last_values().has_value());
    stale();  // the abandoned worker finishes; its result goes nowhere

    horavelle_test::LogCapture log;
    world->run_job();  // the look for the new size
    frame(30, 1, 1s);
    EXPECT_FALSE(contains_prefix(log.texts(), "New style drawn"));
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

TEST_F(Renderer, AResizeMakesTheNewLookOnAWorkerAndDrawsTheOldOneMeanwhile) {
    hand_over();
    frame(0, 0);
    world->run_all();  // the full-size background
    frame(0, 1, 1s);
    const auto old_renderers = renderers();
    const auto old_background = renderer->background().texture.impl_;

    recorder().clear();
    renderer->resize(1000, 500);
    recorder().set_surface_size(1000, 500);
    // Nothing was drawn into a picture on this thread; the work waits for its worker.
    EXPECT_TRUE(recorder().events_of(wgpu::EventKind::CreateTexture).empty()) << ::testing::PrintToString(gpu());
    ASSERT_EQ(world->jobs.size(), 1u);

    // Meanwhile frames draw the old look over the new quad, and start no other work.
    recorder().clear();
    frame(0, 2, 1s);
    EXPECT_EQ(renderers(), old_renderers);
    EXPECT_EQ(renderer->background().texture.impl_, old_background);
    EXPECT_TRUE(contains(gpu(), "begin_render_pass 'SvgClock Render Pass' target='Surface Texture' 1000x500 "
                                "clear=(0,0,0,1)"));
    EXPECT_TRUE(contains(gpu(), "present"));
    EXPECT_TRUE(recorder().events_of(wgpu::EventKind::CreateTexture).empty());
    EXPECT_EQ(world->jobs.size(), 1u);

    recorder().clear();
    world->run_job();
    EXPECT_TRUE(contains_prefix(gpu(), "create_texture 'hand Texture' 900x450 "));
    frame(0, 3, 1s);
    // New renderers in every place, made for the fitted size of the new box.
    ASSERT_EQ(renderer->renderer_count(), old_renderers.size());
    for (std::size_t i = 0; i < old_renderers.size(); ++i) EXPECT_NE(renderer->renderer_at(i), old_renderers[i]) << i;
    EXPECT_EQ(renderer->fitted_size(), (sr::PixelSize{900, 450}));
    EXPECT_NE(renderer->background().texture.impl_, old_background);
    EXPECT_FALSE(renderer->crossfading());
}

TEST_F(Renderer, ASecondResizeWhileTheFirstLookIsBeingMadeWins) {
    hand_over();
    frame(0, 0);
    world->run_all();
    frame(0, 1, 1s);
    const auto old_renderers = renderers();

    horavelle_test::LogCapture log;
    renderer->resize(1000, 500);
    renderer->resize(640, 480);
    recorder().set_surface_size(640, 480);
    ASSERT_EQ(world->jobs.size(), 2u);
    world->run_job();  // the first size's look: nobody waits for it any more
    frame(0, 2, 1s);
    EXPECT_TRUE(renderer->resize_pending());
    EXPECT_EQ(renderers(), old_renderers);
    // Box 576 x 432, fitted 576 x 288.
    EXPECT_EQ(renderer->fitted_size(), (sr::PixelSize{576, 288}));

    world->run_job();
    frame(0, 3, 1s);
    EXPECT_FALSE(renderer->resize_pending());
    EXPECT_NE(renderers(), old_renderers);
    EXPECT_EQ(renderer->fitted_size(), (sr::PixelSize{576, 288}));
    EXPECT_EQ(renderer->background().texture.width(), 192u);  // the quick background: a third of the box
    EXPECT_TRUE(contains(log.texts(), "Look for 640x480 drawn in 2s"));
    EXPECT_FALSE(contains_prefix(log.texts(), "Look for 1000x500"));
}

TEST_F(Renderer, AResizePassLeavesThePlacesOfRenderersItCannotMakeEmpty) {
    build();
    std::string no_frames = TEST_FACE;  // a sprite whose frames are not groups
    no_frames.replace(no_frames.find("<g id=\"s_0\">"), 12, "<g id=\"x_0\">");
    no_frames.replace(no_frames.find("<g id=\"s_1\">"), 12, "<g id=\"x_1\">");
    const struct {
        const char* name;
        std::string svg;
        std::vector<bool> made;  // hand, sprite, badge
        bool unparsed;
        const char* error;  // in the one renderer error, when there is one
    } cases[] = {
        {"every renderer", TEST_FACE, {true, true, true}, false, nullptr},
        {"a sprite without frames", no_frames, {true, false, true}, false, "s_0"},
        {"a face that does not parse", "<svg", {false, false, false}, true, nullptr},
    };
    for (const auto& c : cases) {
        auto made = sr::remake_element_renderers(preparation->device, preparation->queue, *preparation->pipelines,
                                                 c.svg, preparation->elements, {1000, 500}, {900, 450}, {900, 450}, {});
        ASSERT_EQ(made.renderers.size(), c.made.size()) << c.name;
        for (std::size_t i = 0; i < c.made.size(); ++i) EXPECT_EQ(made.renderers[i] != nullptr, c.made[i]) << c.name;
        EXPECT_EQ(made.face_unparsed.has_value(), c.unparsed) << c.name;
        if (c.error) {
            ASSERT_EQ(made.unprepared.size(), 1u) << c.name;
            EXPECT_NE(made.unprepared[0].find(c.error), std::string::npos) << made.unprepared[0];
        } else {
            EXPECT_TRUE(made.unprepared.empty()) << c.name;
        }
    }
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

// A face handed over in a window of 1000 x 600 on a GPU that makes no texture
// wider than 1024, resized to 2000 x 1200 (beyond its largest surface): the
// box 1800 x 1080 takes pictures of 1800 x 900.
struct SmallGpu {
    std::shared_ptr<World> world = std::make_shared<World>();
    wgpu::Instance instance = [] {
        wgpu::RecordingOptions small_gpu;
        small_gpu.max_texture_dimension_2d = 1024;
        return recording_instance(1000, 600, small_gpu);
    }();
    std::unique_ptr<sr::SvgClockRenderer> renderer = [this] {
        auto made = sr::SvgClockRenderer::create(TEST_FACE, std::make_shared<TestWindow>(WindowSize{1000, 600}), {},
                                                 services_of(world, instance));
        if (!made) return std::unique_ptr<sr::SvgClockRenderer>();
        world->run_job();
        auto poll = sr::SvgClockRenderer::finish_preparation(*made);
        auto* ready = std::get_if<std::unique_ptr<sr::SvgClockRenderer>>(&poll);
        return ready ? std::move(*ready) : nullptr;
    }();

    void resize_beyond_the_gpu() {
        renderer->resize(2000, 1200);
        instance.recorder()->set_surface_size(2000, 1200);
        renderer->render({12, 0, 0, 0});
        world->run_all();  // the look for the new size
        renderer->render({12, 0, 1, 0});
    }
};

TEST(LargeWindow, ABackgroundLargerThanTheGpuDrawsIsLoggedAndThePreviewStays) {
    SmallGpu g;
    ASSERT_TRUE(g.renderer);
    horavelle_test::LogCapture log;
    g.instance.recorder()->clear();
    g.resize_beyond_the_gpu();
    g.world->run_all();  // the full-size background
    g.renderer->render({12, 0, 2, 0});
    EXPECT_TRUE(contains_prefix(log.texts(), "Full size background failed: "));
    EXPECT_EQ(g.renderer->background().texture.width(), 600u);  // the preview of the box 1800 x 1080
    EXPECT_FALSE(contains(g.instance.recorder()->texts(), "present"));
}

TEST(LargeWindow, ARendererThatCannotBeMadeForTheNewSizeKeepsItsOldOne) {
    SmallGpu g;
    ASSERT_TRUE(g.renderer);
    ASSERT_EQ(g.renderer->renderer_count(), 3u);  // hand, sprite, badge
    const auto* hand = g.renderer->renderer_at(0);
    const auto* sprite = g.renderer->renderer_at(1);
    const auto* badge = g.renderer->renderer_at(2);
    horavelle_test::LogCapture log;
    g.resize_beyond_the_gpu();
    // The hand's and the sprite's pictures are too wide; the badge's is not.
    EXPECT_EQ(count_prefix(log.texts(), "Failed to re-prepare renderer on resize: "), 2u) << ::testing::PrintToString(log.texts());
    ASSERT_EQ(g.renderer->renderer_count(), 3u);
    EXPECT_EQ(g.renderer->renderer_at(0), hand);
    EXPECT_EQ(g.renderer->renderer_at(1), sprite);
    EXPECT_NE(g.renderer->renderer_at(2), badge);
    EXPECT_EQ(g.renderer->fitted_size(), (sr::PixelSize{1800, 900}));
    EXPECT_TRUE(g.renderer->background_pending());  // the full size follows as after any resize
}

}  // namespace
