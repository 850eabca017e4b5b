// The renderer with its workers on real detached threads (recording GPU back
// end): the hand-over, a restyle, a background, resizes (their looks made on
// workers, one during a restyle) and a preparation dropped before its worker
// answers.

#include "horavelle_core/renderer/svg/renderer.hpp"

#include "renderer-svg/renderer_support.hpp"
#include "support/log_capture.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

using namespace renderer_svg_test;

// Workers on detached threads, counted so that a test can wait until all of
// them have ended (and released what they held) before the process moves on.
struct Threaded {
    std::shared_ptr<World> world = std::make_shared<World>();
    wgpu::Instance instance = recording_instance(800, 600);
    std::shared_ptr<std::atomic<int>> running = std::make_shared<std::atomic<int>>(0);
    sr::RendererServices services = [this] {
        auto s = services_of(world, instance);
        s.spawn = [running = running](sr::Job job) {
            ++*running;
            sr::spawn_detached([job = std::move(job), running]() mutable {
                {
                    auto local = std::move(job);
                    local();
                }
                --*running;
            });
        };
        s.clock = std::chrono::steady_clock::now;
        return s;
    }();

    ~Threaded() { wait_for_workers(); }
    void wait_for_workers() const {
        const auto give_up = std::chrono::steady_clock::now() + 60s;
        while (running->load() > 0 && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(1ms);
    }

    std::expected<sr::SvgRendererPreparation, horavelle_core::renderer::FaceError> build(
        const std::string& face = TEST_FACE) {
        return sr::SvgClockRenderer::create(face, std::make_shared<TestWindow>(WindowSize{800, 600}), {}, services);
    }
};

// Polls until `done` says yes, sleeping a little between polls; false after
// two minutes, which only a worker that never answers takes: under the thread
// sanitizer on a busy machine a worker answers within seconds.
template <typename Done>
bool poll_until(Done done) {
    const auto give_up = std::chrono::steady_clock::now() + 120s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

std::unique_ptr<sr::SvgClockRenderer> hand_over(sr::SvgRendererPreparation& preparation) {
    std::unique_ptr<sr::SvgClockRenderer> renderer;
    poll_until([&] {
        auto poll = sr::SvgClockRenderer::finish_preparation(preparation);
        if (auto* error = std::get_if<sr::PreparationError>(&poll)) {
            ADD_FAILURE() << error->message;
            return true;
        }
        if (auto* ready = std::get_if<std::unique_ptr<sr::SvgClockRenderer>>(&poll)) renderer = std::move(*ready);
        return renderer != nullptr;
    });
    return renderer;
}

TEST(RendererWorkers, PrepareRestyleAndBackgroundOnTheirOwnThreads) {
    horavelle_test::LogCapture log;
    Threaded t;
    auto preparation = t.build();
    ASSERT_TRUE(preparation);
    auto renderer = hand_over(*preparation);
    ASSERT_TRUE(renderer);

    renderer->render({12, 29, 0, 0});  // starts the full-size background
    ASSERT_TRUE(poll_until([&] {
        renderer->render({12, 29, 0, 0});
        return !renderer->background_pending();
    }));
    EXPECT_EQ(renderer->background().texture.width(), 720u);

    renderer->render({12, 30, 0, 0});  // a new look with a fade
    ASSERT_TRUE(renderer->restyle_pending());
    ASSERT_TRUE(poll_until([&] {
        renderer->render({12, 30, 1, 0});
        return !renderer->restyle_pending();
    }));
    EXPECT_EQ(renderer->background_svg().find("id=\"deco\""), std::string::npos);
    EXPECT_TRUE(contains_prefix(log.texts(), "New style drawn in "));
}

TEST(RendererWorkers, AResizeDuringARestyleAbandonsItAndTheFreshOneArrives) {
    Threaded t;
    auto preparation = t.build();
    ASSERT_TRUE(preparation);
    auto renderer = hand_over(*preparation);
    ASSERT_TRUE(renderer);
    renderer->render({12, 29, 0, 0});
    renderer->render({12, 30, 0, 0});
    ASSERT_TRUE(renderer->restyle_pending());
    renderer->resize(1000, 500);
    t.instance.recorder()->set_surface_size(1000, 500);
    EXPECT_TRUE(renderer->resize_pending());  // the restyle is abandoned for the new size's look
    renderer->render({12, 30, 1, 0});
    EXPECT_TRUE(renderer->restyle_pending());
    // The new size's look, then the abandoned style made anew and the full-size background.
    ASSERT_TRUE(poll_until([&] {
        renderer->render({12, 30, 2, 0});
        return !renderer->restyle_pending() && !renderer->background_pending();
    }));
    EXPECT_FALSE(renderer->crossfading());
    EXPECT_EQ(renderer->fitted_size(), (sr::PixelSize{900, 450}));
    EXPECT_EQ(renderer->background_svg().find("id=\"deco\""), std::string::npos);
}

TEST(RendererWorkers, AResizeDrawsItsPicturesOnAWorkerWhileTheLoopGoesOn) {
    Threaded t;
    auto preparation = t.build();
    ASSERT_TRUE(preparation);
    auto renderer = hand_over(*preparation);
    ASSERT_TRUE(renderer);
    renderer->render({12, 0, 0, 0});
    ASSERT_TRUE(poll_until([&] {
        renderer->render({12, 0, 0, 0});
        return !renderer->background_pending();
    }));

    auto& recorder = *t.instance.recorder();
    recorder.clear();
    renderer->resize(1000, 500);
    recorder.set_surface_size(1000, 500);
    ASSERT_TRUE(poll_until([&] {
        renderer->render({12, 0, 1, 0});
        return !renderer->resize_pending();
    }));
    EXPECT_EQ(renderer->fitted_size(), (sr::PixelSize{900, 450}));
    // Every picture of the new look was made off this thread; only the
    // finished quick background was uploaded here.
    bool hand_made = false;
    for (const auto& e : recorder.events_of(wgpu::EventKind::CreateTexture)) {
        if (e.label == "Background") continue;
        EXPECT_FALSE(e.on_device_thread) << e.text;
        hand_made = hand_made || e.text.rfind("create_texture 'hand Texture' 900x450 ", 0) == 0;
    }
    EXPECT_TRUE(hand_made);
}

TEST(RendererWorkers, AGlyphOfEmbeddedPicturesIsPreparedOnTheWorker) {
    // A sprite whose glyph holds two embedded PNGs under a scale and a
    // gradient ring: measuring it once ended the whole process.
    std::ifstream in(std::string(HORAVELLE_TEST_DATA) + "/raster-glyph-pictures.svg", std::ios::binary);
    const std::string face{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(face.empty());
    Threaded t;
    auto preparation = t.build(face);
    ASSERT_TRUE(preparation);
    auto renderer = hand_over(*preparation);
    ASSERT_TRUE(renderer);
    renderer->render({12, 29, 0, 0});
}

TEST(RendererWorkers, APreparationDroppedBeforeItsWorkerAnswersLeavesTheWorkerToEndQuietly) {
    Threaded t;
    for (int i = 0; i < 5; ++i) {
        auto preparation = t.build();
        ASSERT_TRUE(preparation);
    }
    // The workers finish on their own; their sends fail.
    t.wait_for_workers();
    EXPECT_EQ(t.running->load(), 0);
}

TEST(RendererWorkers, DigitsOfOneGroupShareTheirPicturesAcrossThreads) {
    // Four digits of one group: their pictures are drawn on the preparation
    // worker, then by the jobs that the frames start and that share them, while
    // a restyle worker draws those of its own pass.
    const std::string face = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="200">
  <g id="num"><text x="100" y="100" font-size="40" fill="#ffffff">0</text></g>
  <g id="deco"><rect x="300" y="150" width="40" height="20" fill="#ff8000"/></g>
  <metadata>
    <horavelle>
      <show id="deco" value="$minute lt 30" fade="800"/>
      <text id="num" value="$second"/>
      <text id="num" value="$second"/>
      <text id="num" value="$second"/>
      <text id="num" value="7"/>
    </horavelle>
  </metadata>
</svg>)svg";
    Threaded t;
    auto preparation = t.build(face);
    ASSERT_TRUE(preparation);
    auto renderer = hand_over(*preparation);
    ASSERT_TRUE(renderer);
    auto textures = [&] {
        std::size_t n = 0;
        for (const auto& e : t.instance.recorder()->events_of(wgpu::EventKind::CreateTexture))
            if (e.label == "num Texture") ++n;
        return n;
    };
    EXPECT_EQ(textures(), 1u);  // 0, on the worker
    // A frame, then the one after its jobs have ended.
    auto settle = [&](TimeOfDay time) {
        renderer->render(time);
        t.wait_for_workers();
        renderer->render(time);
    };
    settle({12, 0, 3, 0});
    EXPECT_EQ(textures(), 3u);  // 3 and 7
    settle({12, 0, 7, 0});
    EXPECT_EQ(textures(), 3u);

    renderer->render({12, 30, 7, 0});
    ASSERT_TRUE(renderer->restyle_pending());
    ASSERT_TRUE(poll_until([&] {
        renderer->render({12, 30, 7, 0});
        return !renderer->restyle_pending();
    }));
    t.wait_for_workers();
    EXPECT_EQ(textures(), 5u);  // the new look's 0 on its worker, its 7 by the jobs of its digits
}

TEST(RendererWorkers, AJobThatEndsByAnExceptionClosesItsChannel) {
    auto [sender, receiver] = sr::oneshot_channel<int>();
    sr::spawn_detached([sender = std::move(sender)]() mutable {
        (void)sender;
        throw std::runtime_error("gone");
    });
    ASSERT_TRUE(poll_until([&] { return std::holds_alternative<sr::Disconnected>(receiver.try_receive()); }));
}

}  // namespace
