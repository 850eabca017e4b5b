#pragma once
// Test helpers for the SVG clock renderer: a window without a native window, a
// clock that moves only when told, a spawner that keeps worker jobs until the
// test runs them, and the recording GPU back end.

#include "horavelle_core/renderer/svg/renderer.hpp"

#include <horavelle_platform/gpu_recording.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace renderer_svg_test {

namespace sr = horavelle_core::renderer::svg::renderer;
namespace wgpu = horavelle_platform::gpu;
using horavelle_core::TimeOfDay;
using horavelle_core::renderer::FaceErrorKind;
using horavelle_core::renderer::Instant;
using horavelle_core::renderer::WindowSize;
using namespace std::chrono_literals;

// A face: a dial, a hand turning with the seconds, a two-frame sprite, and a
// decoration shown before half past with an 800 ms fade; 90 % of the window
// before 20:00 and half of it afterwards.
inline const std::string TEST_FACE = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="200" viewBox="0 0 400 200">
  <rect id="dial" width="400" height="200" fill="#204060"/>
  <g id="hand"><rect x="198" y="20" width="4" height="80" fill="#ffffff"/></g>
  <g id="s">
    <g id="s_0"><rect x="20" y="20" width="20" height="20" fill="#00ff00"/></g>
    <g id="s_1"><rect x="20" y="20" width="20" height="20" fill="#0000ff"/></g>
  </g>
  <g id="deco"><rect x="300" y="150" width="40" height="20" fill="#ff8000"/></g>
  <metadata>
    <horavelle size="if($hour lt 20, 90, 50)">
      <show id="deco" value="$minute lt 30" fade="800"/>
      <rotate id="hand" value="$second * 6"/>
      <sprite id="s" value="$second % 2"/>
    </horavelle>
  </metadata>
</svg>)svg";

class TestWindow final : public horavelle_core::renderer::ClockWindow {
public:
    explicit TestWindow(WindowSize size, SDL_Window* native = nullptr) : size_(size), native_(native) {}
    std::expected<SDL_Window*, std::string> window_handle() const override { return native_; }
    std::optional<std::uint64_t> display_handle() const override { return std::nullopt; }
    WindowSize inner_size() const override { return size_; }
    double scale_factor() const override { return 1.0; }
    void request_redraw() override { redraw_requested = true; }

    // Set by any thread that asks for a frame; the test clears it.
    std::atomic<bool> redraw_requested = false;

private:
    WindowSize size_;
    SDL_Window* native_;
};

// Shared between the test and the services it hands to the renderer.
struct World {
    Instant now = Instant{} + 10h;
    TimeOfDay local{12, 0, 0, 0};
    std::vector<sr::Job> jobs;

    // Runs the oldest job still waiting, on this thread.
    void run_job() {
        if (jobs.empty()) {
            ADD_FAILURE() << "no job waits to be run";
            return;
        }
        auto job = std::move(jobs.front());
        jobs.erase(jobs.begin());
        job();
    }
    // Drops the oldest job without running it: its sender goes unused.
    void drop_job() {
        if (jobs.empty()) {
            ADD_FAILURE() << "no job waits to be dropped";
            return;
        }
        jobs.erase(jobs.begin());
    }
    void run_all() {
        while (!jobs.empty()) run_job();
    }
};

inline sr::RendererServices services_of(const std::shared_ptr<World>& world, wgpu::Instance instance) {
    sr::RendererServices services;
    services.clock = [world] { return world->now; };
    services.local_time = [world] { return world->local; };
    // Weak: a job kept here may hold this very function (a digit's jobs are
    // started through it), and the world must not keep itself alive.
    services.spawn = [weak = std::weak_ptr<World>(world)](sr::Job job) {
        if (auto world = weak.lock()) world->jobs.push_back(std::move(job));
    };
    services.make_instance = [instance]() -> std::expected<wgpu::Instance, std::string> { return instance; };
    return services;
}

inline wgpu::Instance recording_instance(std::uint32_t width, std::uint32_t height, wgpu::RecordingOptions options = {}) {
    auto instance = *wgpu::Instance::create({wgpu::BackendKind::Recording, std::move(options)});
    instance.recorder()->set_surface_size(width, height);
    return instance;
}

inline bool contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

inline bool contains_prefix(const std::vector<std::string>& texts, const std::string& prefix) {
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
}

inline std::size_t count_prefix(const std::vector<std::string>& texts, const std::string& prefix) {
    return static_cast<std::size_t>(
        std::count_if(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(prefix, 0) == 0; }));
}

}  // namespace renderer_svg_test
