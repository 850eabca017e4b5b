// Building the renderer on the recording GPU back end: what is logged and
// asked of the GPU, in which order, and what each failure becomes.

#include "renderer-svg/renderer_support.hpp"
#include "support/log_capture.hpp"

#include <gtest/gtest.h>

namespace {

using namespace renderer_svg_test;

// Runs create() and keeps its result together with what it was built on. The worker's job stays
// queued in the world until a test calls run_job(), so a test can look at the state between the
// two. The member order matters: preparation is initialised from world and instance, which must
// exist first.
struct Built {
    std::shared_ptr<World> world = std::make_shared<World>();
    wgpu::Instance instance;
    std::expected<sr::SvgRendererPreparation, horavelle_core::renderer::FaceError> preparation;

    // The window and the recording surface get the same size here; a test that resizes later has
    // to change both itself.
    explicit Built(const std::string& svg, WindowSize size = {800, 600}, wgpu::RecordingOptions options = {})
        : instance(recording_instance(size.width, size.height, std::move(options))),
          preparation(sr::SvgClockRenderer::create(svg, std::make_shared<TestWindow>(size), {},
                                                   services_of(world, instance))) {}
    std::vector<std::string> gpu() const { return instance.recorder()->texts(); }
};

TEST(SvgRendererConstruction, LogsParsesSetsUpTheGpuAndDrawsTheFirstLoadingFrame) {
    horavelle_test::LogCapture log;
    Built built(TEST_FACE);
    ASSERT_TRUE(built.preparation) << built.preparation.error().message;

    const auto texts = log.texts();
    // Gives the index of the first line that starts with the prefix, or texts.size() when there is
    // none, which is why each index is checked against the size before it is compared.
    const auto at = [&](const std::string& prefix) {
        return std::find_if(texts.begin(), texts.end(), [&](const auto& t) { return t.rfind(prefix, 0) == 0; }) -
               texts.begin();
    };
    EXPECT_EQ(texts.front(), "Using SVG content: " + std::to_string(TEST_FACE.size()) + " bytes");
    // Prefixes only, because the lines go on with details such as durations that differ from run
    // to run.
    const std::string ordered[] = {
        "Parsing metadata...",
        "Found 2 clock elements in metadata",
        "  - hand: Rotate {",
        "  - s: Sprite {",
        "Startup: metadata parse took ",
        "GPU adapter: Recording Adapter (Recording, Other)",
        "Startup: GPU initialization took ",
        "Creating render pipeline...",
        "Pipeline created",
        "Startup: pipeline creation took ",
        "Loading indicator frame presented",
    };
    // Each line must come after the one before it in the list; other lines may stand between them.
    for (std::size_t i = 0; i < std::size(ordered); ++i) {
        ASSERT_LT(at(ordered[i]), static_cast<std::ptrdiff_t>(texts.size())) << ordered[i];
        if (i > 0) {
            EXPECT_LT(at(ordered[i - 1]), at(ordered[i])) << ordered[i];
        }
    }

    const auto gpu = built.gpu();
    // The surface has to be configured before the first pipeline object is made. A missing
    // configure call would give the end index and fail the comparison.
    EXPECT_LT(std::find(gpu.begin(), gpu.end(), "configure_surface 800x600 Rgba8Unorm Fifo Opaque") - gpu.begin(),
              std::find(gpu.begin(), gpu.end(), "create_shader_module 'Static Shader'") - gpu.begin());
    EXPECT_EQ(count_prefix(gpu, "submit 'Loading Encoder'"), 1u);
    // Presenting the loading frame is the last thing asked of the GPU; what follows waits for the
    // worker.
    EXPECT_EQ(gpu.back(), "present");

    // The worker has been handed its job but not run it yet.
    EXPECT_EQ(built.world->jobs.size(), 1u);
    const auto& p = *built.preparation;
    // The receiver is still held, since the worker's answer is yet to be taken.
    EXPECT_TRUE(p.receiver.has_value());
    EXPECT_EQ(p.window_size, (sr::PixelSize{800, 600}));
    EXPECT_FLOAT_EQ(p.size_factor, 0.9f);
    EXPECT_EQ(p.config.width, 800u);
    EXPECT_EQ(p.face_svg, TEST_FACE);  // no tint or fill rule: unchanged
    // The hand is a clock element and is left out of the background drawing, while the dial stays
    // in it.
    EXPECT_EQ(p.background_svg.find("id=\"hand\""), std::string::npos);
    EXPECT_NE(p.background_svg.find("id=\"dial\""), std::string::npos);
}

TEST(SvgRendererConstruction, ClearColourComesFromTheBackgroundColour) {
    const struct {
        std::string option;
        wgpu::Color clear;
    } cases[] = {
        {"", {0.0, 0.0, 0.0, 1.0}},
        {R"(<option name="backgroundcolor" value="#ff8000"/>)", {1.0, 128.0 / 255.0, 0.0, 1.0}},
    };
    for (const auto& c : cases) {
        std::string svg = TEST_FACE;
        // The option goes in just before the first show element of the test face, which must have
        // one: insert() throws when find() gives npos.
        svg.insert(svg.find("<show"), c.option);
        Built built(svg);
        ASSERT_TRUE(built.preparation);
        // Each pair of hex digits is divided by 255 with no gamma step: ff gives 1.0, 80 gives
        // 128/255 (about 0.502) and 00 gives 0.0.
        EXPECT_EQ(built.preparation->clear_color, c.clear) << c.option;
    }
}

TEST(SvgRendererConstruction, AFaceWithoutElementsIsDrawnAsAStaticPicture) {
    horavelle_test::LogCapture log;
    Built built(R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10"/></svg>)");
    ASSERT_TRUE(built.preparation);
    EXPECT_TRUE(contains(log.texts(), "No clock elements found in metadata - rendering as static SVG"));
    // The job runs on this thread, so its answer is there when finish_preparation() is asked, and
    // one call is enough without polling.
    built.world->run_job();
    auto poll = sr::SvgClockRenderer::finish_preparation(*built.preparation);
    auto* ready = std::get_if<std::unique_ptr<sr::SvgClockRenderer>>(&poll);
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ((*ready)->renderer_count(), 1u);  // the badge alone
}

TEST(SvgRendererConstruction, FailuresBecomeFaceErrorsOfTheirKind) {
    wgpu::RecordingOptions no_adapter;
    no_adapter.has_adapter = false;
    wgpu::RecordingOptions no_device;
    no_device.device_request_fails = true;
    const struct {
        std::string name;
        std::string svg;
        wgpu::RecordingOptions options;
        FaceErrorKind kind;
        std::string message_prefix;
        // True only where an adapter is found before the failure. The other rows must not log an
        // adapter line.
        bool touches_gpu;
    } cases[] = {
        {"metadata", "<svg", {}, FaceErrorKind::Failed, "Failed to parse SVG: ", false},
        {"no adapter", TEST_FACE, no_adapter, FaceErrorKind::NoGpu, "Failed to find adapter: ", false},
        {"no device", TEST_FACE, no_device, FaceErrorKind::Failed, "Failed to create device: ", true},
    };
    for (const auto& c : cases) {
        horavelle_test::LogCapture log;
        Built built(c.svg, {800, 600}, c.options);
        ASSERT_FALSE(built.preparation) << c.name;
        EXPECT_EQ(built.preparation.error().kind, c.kind) << c.name;
        // rfind() from position 0 matches only at the start, so this tests the prefix and leaves
        // the rest of the message free.
        EXPECT_EQ(built.preparation.error().message.rfind(c.message_prefix, 0), 0u)
            << c.name << ": " << built.preparation.error().message;
        // The job is handed over only once the set-up has succeeded, so a failure leaves no worker
        // behind.
        EXPECT_TRUE(built.world->jobs.empty()) << c.name;
        // Nothing drawn, and a metadata error logs no element line and makes no GPU object.
        EXPECT_FALSE(contains_prefix(built.gpu(), "present")) << c.name;
        // This holds for the missing device too: an adapter alone creates nothing.
        EXPECT_FALSE(contains_prefix(built.gpu(), "create_")) << c.name;
        if (!c.touches_gpu) {
            EXPECT_FALSE(contains_prefix(log.texts(), "GPU adapter")) << c.name;
        }
    }
}

// A window of 0x0 is no error: preparation and hand-over go through, and drawing starts once a
// resize gives the window an area.
TEST(SvgRendererConstruction, AWindowOfNoAreaIsBuiltWithoutDrawing) {
    Built built(TEST_FACE, {0, 0});
    ASSERT_TRUE(built.preparation);
    EXPECT_FALSE(contains(built.gpu(), "present"));
    built.world->run_job();
    auto poll = sr::SvgClockRenderer::finish_preparation(*built.preparation);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<sr::SvgClockRenderer>>(poll));
    auto& renderer = *std::get<std::unique_ptr<sr::SvgClockRenderer>>(poll);
    renderer.render({12, 0, 0, 0});  // no frame: skipped
    renderer.resize(400, 300);
    // The recording surface does not follow resize(), so it is told the new size separately.
    built.instance.recorder()->set_surface_size(400, 300);
    // Emptied so that a present found below can only come from the next render().
    built.instance.recorder()->clear();
    renderer.render({12, 0, 1, 0});
    EXPECT_TRUE(contains(built.gpu(), "present"));
}

}  // namespace
