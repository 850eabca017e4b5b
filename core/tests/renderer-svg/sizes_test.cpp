// The clock box, its one-third preview and the crossfade's opacity.

#include "horavelle_core/renderer/svg/renderer.hpp"

#include <gtest/gtest.h>

namespace {

namespace sr = horavelle_core::renderer::svg::renderer;
using sr::PixelSize;
using namespace std::chrono_literals;

// Each side is multiplied by the factor, rounded and raised to at least 1. The preview is a third
// of the box, not of the window: 2000 x 1125 at 0.8 gives 1600 x 900, and 1600 / 3 = 533.3 gives
// 533.
TEST(ClockBox, ScalesRoundsAndKeepsAtLeastOnePixel) {
    const struct {
        PixelSize window;
        float factor;
        PixelSize box, preview;
    } cases[] = {
        {{1920, 1080}, 0.9f, {1728, 972}, {576, 324}},
        {{2000, 1125}, 0.8f, {1600, 900}, {533, 300}},
        {{1000, 500}, 0.9f, {900, 450}, {300, 150}},
        {{2, 1}, 1.0f, {2, 1}, {1, 1}},
        {{4, 4}, 0.1f, {1, 1}, {1, 1}},  // 0.4 rounds to 0
        {{5, 5}, 0.1f, {1, 1}, {1, 1}},  // 0.5 rounds away from zero
        {{0, 0}, 0.9f, {1, 1}, {1, 1}},
    };
    for (const auto& c : cases) {
        const auto box = sr::clock_box(c.window, c.factor);
        EXPECT_EQ(box, c.box) << c.window.width << "x" << c.window.height << " * " << c.factor;
        EXPECT_EQ(sr::preview_size(box), c.preview);
    }
}

// Opacity is 1 - elapsed / fade, held at 0 once the fade is over: 200 of 800 ms leaves 0.75. A
// fade of 0 ms gives 0 at once instead of dividing by zero.
TEST(CrossfadeOpacity, FallsFromOneToZeroOverTheFade) {
    const struct {
        std::chrono::nanoseconds elapsed;
        std::uint64_t fade_ms;
        float opacity;
    } cases[] = {
        {0ms, 800, 1.0f}, {200ms, 800, 0.75f}, {400ms, 800, 0.5f}, {800ms, 800, 0.0f}, {2s, 800, 0.0f}, {0ms, 0, 0.0f},
    };
    for (const auto& c : cases) {
        // On failure the elapsed time is printed in nanoseconds, the fade in milliseconds.
        EXPECT_FLOAT_EQ(sr::crossfade_opacity(c.elapsed, horavelle_core::metadata::parser::FadeDuration(c.fade_ms)),
                        c.opacity)
            << c.elapsed.count() << " of " << c.fade_ms;
    }
}

}  // namespace
