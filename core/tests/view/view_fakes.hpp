#pragma once
// Test doubles for the clock runtime: clocks that stand still until moved, a
// face and a pending preparation that note what is asked of them, and a window
// without a native window.

#include "horavelle_core/view.hpp"

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace horavelle_runtime_test {

namespace view = horavelle_core::view;
namespace renderer = horavelle_core::renderer;
using namespace std::chrono_literals;

// Clocks that only move when the test moves them. Copies of `clocks()` share
// the readings, so a view made with them sees every change.
struct FakeClocks {
    struct Readings {
        view::Instant now = view::Instant{} + 1000h;
        view::WallTime wall = view::WallTime{} + 1'700'000'000'300ms;
        horavelle_core::TimeOfDay local{9, 5, 7, 300};
        int monotonic_reads = 0;
    };
    std::shared_ptr<Readings> readings = std::make_shared<Readings>();

    view::Clocks clocks() const {
        auto r = readings;
        return view::Clocks{[r] {
                                ++r->monotonic_reads;
                                return r->now;
                            },
                            [r] { return r->wall; }, [r] { return r->local; }};
    }
    view::Instant now() const { return readings->now; }
    // Moves the monotonic and the wall clock together.
    void advance(std::chrono::nanoseconds step) const {
        readings->now += step;
        readings->wall += std::chrono::duration_cast<view::WallTime::duration>(step);
    }
};

// What a fake face was asked to do.
struct FaceLog {
    std::vector<horavelle_core::TimeOfDay> renders;
    std::vector<renderer::WindowSize> resizes;
    std::optional<view::Instant> wake_up;
};

class FakeFace final : public renderer::ClockFace {
public:
    explicit FakeFace(std::shared_ptr<FaceLog> log) : log_(std::move(log)) {}
    void render(const horavelle_core::TimeOfDay& time) override { log_->renders.push_back(time); }
    void resize(std::uint32_t width, std::uint32_t height) override { log_->resizes.push_back({width, height}); }
    std::optional<view::Instant> next_wake_up() const override { return log_->wake_up; }

private:
    std::shared_ptr<FaceLog> log_;
};

// A preparation whose answers the test queues; NotReady once they run out.
struct PendingScript {
    std::deque<view::PendingFace::Poll> answers;
    std::optional<view::Instant> last_frame;
    int polls = 0;
};

class FakePending final : public view::PendingFace {
public:
    explicit FakePending(std::shared_ptr<PendingScript> script) : script_(std::move(script)) {}
    Poll poll() override {
        ++script_->polls;
        if (script_->answers.empty()) return NotReady{};
        Poll answer = std::move(script_->answers.front());
        script_->answers.pop_front();
        return answer;
    }
    std::optional<view::Instant> last_loading_frame() const override { return script_->last_frame; }

private:
    std::shared_ptr<PendingScript> script_;
};

class FakeWindow final : public renderer::ClockWindow {
public:
    explicit FakeWindow(renderer::WindowSize size = {800, 600}) : size_(size) {}
    std::expected<SDL_Window*, std::string> window_handle() const override { return nullptr; }
    std::optional<std::uint64_t> display_handle() const override { return std::nullopt; }
    renderer::WindowSize inner_size() const override { return size_; }
    double scale_factor() const override { return 1.0; }
    void request_redraw() override {}

private:
    renderer::WindowSize size_;
};

// A native factory that hands out fake faces.
class FakeFactory final : public view::NativeFaceFactory {
public:
    explicit FakeFactory(std::shared_ptr<FaceLog> log) : log_(std::move(log)) {}
    std::expected<std::unique_ptr<renderer::ClockFace>, renderer::FaceError> create(
        renderer::SharedClockWindow, const horavelle_core::settings::SettingsMap&) override {
        return std::make_unique<FakeFace>(log_);
    }

private:
    std::shared_ptr<FaceLog> log_;
};

}  // namespace horavelle_runtime_test
