// A digit's new values drawn on real threads (recording GPU back end).

#include "horavelle_core/renderer/svg/element_digit.hpp"

#include "renderer-element/element_support.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace element_test;
using namespace std::chrono_literals;

// Polls until `done` says yes; false after two minutes, which only a job that
// never ends takes: under the thread sanitizer on a busy machine a job ends
// within seconds.
template <typename Done>
bool poll_until(Done done) {
    const auto give_up = std::chrono::steady_clock::now() + 120s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Jobs on detached threads that wait for the test to open a gate, counted so
// that the test can wait until they have ended and released what they held.
struct GatedThreads {
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened_cv;
        bool opened = false;
    };
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::shared_ptr<std::atomic<int>> running = std::make_shared<std::atomic<int>>(0);

    jobs::RunJob runner() const {
        return [gate = gate, running = running](jobs::Job job) {
            ++*running;
            jobs::spawn_detached([job = std::move(job), gate, running]() mutable {
                {
                    std::unique_lock lock(gate->mutex);
                    gate->opened_cv.wait(lock, [&] { return gate->opened; });
                }
                {
                    auto local = std::move(job);
                    local();
                }
                --*running;
            });
        };
    }
    void open() const {
        {
            std::lock_guard lock(gate->mutex);
            gate->opened = true;
        }
        gate->opened_cv.notify_all();
    }
    bool all_ended() const {
        return poll_until([&] { return running->load() == 0; });
    }
    ~GatedThreads() {
        open();
        (void)all_ended();
    }
};

TEST(DigitJobs, TheNewValueIsDrawnOnAWorkerAndTakenInTheFrameAfter) {
    Recording r;
    Pass pass;
    GatedThreads threads;
    auto renderer = *el::DigitRenderer::create(digit("num", "$second"), threads.runner());
    ASSERT_TRUE(renderer->prepare(pass.context(r)).has_value());
    const auto zero = renderer->picture();
    renderer->update(r.queue, at_second(42));
    renderer->update(r.queue, at_second(42));
    EXPECT_EQ(renderer->picture(), zero);
    threads.open();
    ASSERT_TRUE(poll_until([&] { return renderer->result_waiting(); }));
    renderer->update(r.queue, at_second(42));
    EXPECT_EQ(renderer->shown(), 42u);
    EXPECT_NE(renderer->picture(), zero);
    EXPECT_TRUE(threads.all_ended());
}

TEST(DigitJobs, AJobThatEndsAfterItsDigitIsGoneDoesNoHarm) {
    Recording r;
    std::weak_ptr<el::GroupPictureCache> cache;
    GatedThreads threads;
    {
        Pass pass;
        cache = pass.pictures;
        auto renderer = *el::DigitRenderer::create(digit("num", "$second"), threads.runner());
        ASSERT_TRUE(renderer->prepare(pass.context(r)).has_value());
        renderer->update(r.queue, at_second(9));
        ASSERT_EQ(renderer->drawing(), 9u);
        // The digit, its pass and its face text go; the job still waits.
    }
    EXPECT_FALSE(cache.expired());  // the job's share
    threads.open();
    ASSERT_TRUE(threads.all_ended());
    // It drew, found nobody to take its picture, and let go of all it held.
    EXPECT_TRUE(cache.expired());
    EXPECT_EQ(r.events(wgpu::EventKind::CreateTexture, "num Texture").size(), 2u);
}

}  // namespace
