// The SVG clock renderer drawing the built-in face into a hidden full-HD
// window with GL on SDL's offscreen driver (no display needed): the time from
// the construction to the hand-over, and the CPU time of one steady frame and
// of one frame while a bead fades. Medians over several runs.

#include "builtin_face/builtin_face.hpp"
#include "horavelle_core/renderer/svg/renderer.hpp"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <thread>

namespace {

namespace sr = horavelle_core::renderer::svg::renderer;
namespace wgpu = horavelle_platform::gpu;
namespace face = horavelle_windows::builtin_face;
using horavelle_core::TimeOfDay;
using horavelle_core::renderer::WindowSize;
using namespace std::chrono_literals;

constexpr WindowSize SIZE{1920, 1080};

// Before SDL starts: draw offscreen unless told otherwise.
const bool offscreen = [] { return setenv("SDL_VIDEODRIVER", "offscreen", 0) == 0; }();

class BenchWindow final : public horavelle_core::renderer::ClockWindow {
public:
    explicit BenchWindow(SDL_Window* window) : window_(window) {}
    std::expected<SDL_Window*, std::string> window_handle() const override { return window_; }
    std::optional<std::uint64_t> display_handle() const override { return std::nullopt; }
    WindowSize inner_size() const override { return SIZE; }
    double scale_factor() const override { return 1.0; }
    void request_redraw() override {}

private:
    SDL_Window* window_;
};

// One GL instance and one hidden window for the whole program.
struct Gl {
    wgpu::Instance instance;
    std::shared_ptr<BenchWindow> window;

    static Gl& get() {
        static Gl gl;
        return gl;
    }

private:
    Gl() {
        auto made = wgpu::Instance::create({});
        if (!made) {
            std::fprintf(stderr, "no GPU instance: %s\n", made.error().c_str());
            std::exit(1);
        }
        instance = *made;
        SDL_Window* w = SDL_CreateWindow("bench", 0, 0, static_cast<int>(SIZE.width), static_cast<int>(SIZE.height),
                                         wgpu::prepare_sdl_gl_window() | SDL_WINDOW_HIDDEN);
        if (w == nullptr) {
            std::fprintf(stderr, "no window: %s\n", SDL_GetError());
            std::exit(1);
        }
        window = std::make_shared<BenchWindow>(w);
    }
};

sr::RendererServices services(const TimeOfDay& time) {
    sr::RendererServices s;
    s.local_time = [time] { return time; };
    s.make_instance = []() -> std::expected<wgpu::Instance, std::string> { return Gl::get().instance; };
    return s;
}

const horavelle_core::settings::SettingsMap& settings() {
    static const auto map = horavelle_core::settings::fill_setting_defaults({}, face::BUILTIN_FACE_OPTIONS);
    return map;
}

// Builds the face and polls once a millisecond until it is handed over.
std::unique_ptr<sr::SvgClockRenderer> build(const TimeOfDay& time) {
    auto preparation =
        sr::SvgClockRenderer::create(std::string(face::BUILTIN_FACE_SVG), Gl::get().window, settings(), services(time));
    if (!preparation) {
        std::fprintf(stderr, "construction failed: %s\n", preparation.error().message.c_str());
        std::exit(1);
    }
    for (;;) {
        auto poll = sr::SvgClockRenderer::finish_preparation(*preparation);
        if (auto* ready = std::get_if<std::unique_ptr<sr::SvgClockRenderer>>(&poll)) return std::move(*ready);
        if (auto* error = std::get_if<sr::PreparationError>(&poll)) {
            std::fprintf(stderr, "preparation failed: %s\n", error->message.c_str());
            std::exit(1);
        }
        std::this_thread::sleep_for(1ms);
    }
}

// A renderer with its full-size background in place.
std::unique_ptr<sr::SvgClockRenderer> steady_renderer(const TimeOfDay& time) {
    auto renderer = build(time);
    renderer->render(time);
    while (renderer->background_pending()) {
        std::this_thread::sleep_for(1ms);
        renderer->render(time);
    }
    return renderer;
}

void BM_ConstructionToHandOver(benchmark::State& state) {
    for (auto _ : state) {
        auto renderer = build({12, 34, 56, 0});
        benchmark::DoNotOptimize(renderer.get());
    }
}
BENCHMARK(BM_ConstructionToHandOver)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

void BM_SteadyFrame(benchmark::State& state) {
    const TimeOfDay time{12, 34, 56, 0};
    auto renderer = steady_renderer(time);
    for (auto _ : state) renderer->render(time);
}
BENCHMARK(BM_SteadyFrame)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

// The second turns between untimed frames, so that every timed frame draws a
// bead in the middle of its 300 ms fade.
void BM_BeadFadeFrame(benchmark::State& state) {
    auto renderer = steady_renderer({12, 34, 56, 0});
    std::uint32_t second = 56;
    for (auto _ : state) {
        state.PauseTiming();
        second = second == 56 ? 57 : 56;
        renderer->render({12, 34, second, 0});
        state.ResumeTiming();
        renderer->render({12, 34, second, 0});
    }
}
BENCHMARK(BM_BeadFadeFrame)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace
