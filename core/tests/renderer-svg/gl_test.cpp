// The renderer drawing with GL into a hidden window on SDL's offscreen driver:
// the built-in face at 12:34:56, and a crossfade halfway through. The frames
// are read back, checked and saved as PNG files.

#include "renderer-gpu/gl_target.hpp"
#include "renderer-svg/renderer_support.hpp"

#include "builtin_face/builtin_face.hpp"
#include "horavelle_platform/leak_check.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace renderer_svg_test;
using renderer_gpu_test::Rgba;
using renderer_gpu_test::save_png;
using renderer_gpu_test::texel;

// A GL instance and a hidden window that draws with it; the renderer is built,
// prepared and handed over with worker jobs run on this thread.
class GlRenderer {
public:
    GlRenderer(const std::string& svg, const horavelle_core::settings::SettingsMap& settings, WindowSize size) {
        auto made = wgpu::Instance::create({});
        if (!made) {
            error = made.error();
            return;
        }
        instance = *made;
        {
            // SDL loads Mesa's EGL for the first GL window, which keeps blocks for good.
            horavelle_platform::leak_check::IgnoredAllocations ignored;
            window = SDL_CreateWindow("renderer", 0, 0, static_cast<int>(size.width), static_cast<int>(size.height),
                                      wgpu::prepare_sdl_gl_window() | SDL_WINDOW_HIDDEN);
        }
        if (window == nullptr) {
            error = SDL_GetError();
            return;
        }
        auto built = sr::SvgClockRenderer::create(svg, std::make_shared<TestWindow>(size, window), settings,
                                                  services_of(world, instance));
        if (!built) {
            error = built.error().message;
            return;
        }
        surface = built->surface;
        surface.set_capture_presented(true);
        world->run_job();
        auto poll = sr::SvgClockRenderer::finish_preparation(*built);
        if (auto* ready = std::get_if<std::unique_ptr<sr::SvgClockRenderer>>(&poll)) {
            renderer = std::move(*ready);
        } else {
            error = "the preparation did not hand over";
        }
    }
    ~GlRenderer() {
        renderer.reset();
        surface = {};
        instance = {};
        if (window != nullptr) SDL_DestroyWindow(window);
    }
    bool ok() const { return error.empty(); }
    // Draws a frame and then the same frame again once the full-size background is in.
    wgpu::Image draw_with_full_background(const TimeOfDay& time) {
        renderer->render(time);
        world->run_all();
        renderer->render(time);
        return *surface.last_presented();
    }

    std::shared_ptr<World> world = std::make_shared<World>();
    std::string error;
    wgpu::Instance instance;
    SDL_Window* window = nullptr;
    wgpu::Surface surface;
    std::unique_ptr<sr::SvgClockRenderer> renderer;
};

#define REQUIRE_RENDERER(r) \
    if (!(r).ok()) GTEST_SKIP() << "no OpenGL 3.3 core context here: " << (r).error

bool is_red(const Rgba& p) { return p[0] > 150 && p[1] < 90 && p[2] < 90; }
bool is_reddish(const Rgba& p) { return p[0] - std::max(p[1], p[2]) > 40; }

TEST(SvgRendererGl, TheBuiltInFaceAt12_34_56LightsTheRightBeads) {
    namespace face = horavelle_windows::builtin_face;
    const auto settings = horavelle_core::settings::fill_setting_defaults({}, face::BUILTIN_FACE_OPTIONS);
    GlRenderer r(std::string(face::BUILTIN_FACE_SVG), settings, {1280, 720});
    REQUIRE_RENDERER(r);
    const auto image = r.draw_with_full_background({12, 34, 56, 0});
    save_png(image, "renderer-builtin-12-34-56.png");
    ASSERT_EQ(image.width, 1280u);
    ASSERT_EQ(image.height, 720u);

    // The drawing (viewBox 73.194 81.982 398.501 x 247.428) fitted into 90 % of
    // the window, centred.
    const auto fitted = r.renderer->fitted_size();
    const double scale = fitted.width / 398.501;
    const double left = (1280.0 - fitted.width) / 2.0;
    const double top = (720.0 - fitted.height) / 2.0;
    const auto at = [&](double x, double y) {
        return texel(image, static_cast<std::uint32_t>(left + (x - 73.194) * scale),
                     static_cast<std::uint32_t>(top + (y - 81.982) * scale));
    };
    const double xs[] = {125.183, 184.097, 243.012, 301.926, 360.841, 419.755};  // weights 32 .. 1
    const double seconds_xs[] = {125.133, 184.047, 242.962, 301.876, 360.791, 419.705};
    const struct {
        const char* row;
        double y;
        const double* x;
        unsigned value;
    } rows[] = {{"hour", 133.921, xs, 12}, {"minute", 205.971, xs, 34}, {"second", 277.471, seconds_xs, 56}};
    for (const auto& row : rows) {
        for (int i = 0; i < 6; ++i) {
            const unsigned weight = 32u >> i;
            const Rgba p = at(row.x[i], row.y);
            if (row.value & weight) {
                EXPECT_TRUE(is_red(p)) << row.row << " bead " << weight << " should be lit: "
                                       << ::testing::PrintToString(p);
            } else {
                EXPECT_FALSE(is_reddish(p)) << row.row << " bead " << weight << " should be unlit: "
                                            << ::testing::PrintToString(p);
            }
        }
    }
    // Black around the clock, from the background colour.
    EXPECT_EQ(texel(image, 5, 5), (Rgba{0, 0, 0, 255}));
}

TEST(SvgRendererGl, HalfwayThroughACrossfadeBothLooksShowEqually) {
    GlRenderer r(TEST_FACE, {}, {400, 300});
    REQUIRE_RENDERER(r);
    const auto before = r.draw_with_full_background({12, 29, 0, 0});
    save_png(before, "renderer-crossfade-before.png");
    // Fitted 360 x 180 at (20, 60); the decoration's middle (320, 160) lands at (308, 204).
    EXPECT_EQ(texel(before, 308, 204), (Rgba{255, 128, 0, 255}));

    r.renderer->render({12, 30, 0, 0});  // the decoration is hidden with an 800 ms fade
    r.world->run_all();
    r.renderer->render({12, 30, 0, 0});  // the new look arrives: the crossfade starts
    ASSERT_TRUE(r.renderer->crossfading());
    r.world->now += 400ms;
    r.renderer->render({12, 30, 0, 0});
    const auto half = *r.surface.last_presented();
    save_png(half, "renderer-crossfade-half.png");
    const Rgba mixed = texel(half, 308, 204);
    const Rgba expected{(255 + 32) / 2, (128 + 64) / 2, (0 + 96) / 2, 255};
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(mixed[c], expected[c], 4) << ::testing::PrintToString(mixed);
    // The dial, the same in both looks, stays as it is; the hand too.
    EXPECT_EQ(texel(half, 60, 100), (Rgba{32, 64, 96, 255}));
    EXPECT_EQ(texel(half, 200, 105), (Rgba{255, 255, 255, 255}));

    r.world->now += 400ms;
    r.renderer->render({12, 30, 0, 0});
    EXPECT_FALSE(r.renderer->crossfading());
    EXPECT_EQ(texel(*r.surface.last_presented(), 308, 204), (Rgba{32, 64, 96, 255}));
}

}  // namespace
