/*
 * Checks the conversion between 8-bit sRGB colours and Oklch in both directions. Fixed colours pin
 * the forward values, and hand-made Oklch values, some out of range or not finite, pin what the
 * way back does with them. A grid of colours and all greys then go there and back, and must return
 * exactly, so rounding in either direction may not move a channel by even one step.
 */
#include "horavelle_core/svg/recolor.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using horavelle_core::settings::Rgb;
using horavelle_core::settings::format_color;
using namespace horavelle_core::svg::recolor;

TEST(Oklch, ReferenceColoursGiveTheirPublishedValues) {
    const Oklch black = srgb_to_oklch({0, 0, 0});
    EXPECT_EQ(black.lightness, 0.0);
    EXPECT_EQ(black.chroma, 0.0);
    EXPECT_EQ(black.hue, 0.0);

    const Oklch white = srgb_to_oklch({255, 255, 255});
    // White misses 1 by a rounding residue of the conversion, so it is compared with a tolerance,
    // whereas black is exactly zero.
    EXPECT_NEAR(white.lightness, 0.9999999935, 1e-10);
    EXPECT_NEAR(white.chroma, 0.00000004, 1e-8);

    const Oklch red = srgb_to_oklch({255, 0, 0});
    EXPECT_NEAR(red.lightness, 0.6279553606, 1e-10);
    EXPECT_NEAR(red.chroma, 0.2576833077, 1e-10);
    // The hue is in radians; the line below gives the same angle in degrees.
    EXPECT_NEAR(red.hue, 0.5102275498, 1e-10);
    EXPECT_NEAR(red.hue * 180.0 / M_PI, 29.2339, 1e-4);
    EXPECT_EQ(oklch_to_srgb(red), (Rgb{255, 0, 0}));
}

TEST(Oklch, BackConversionClampsAndFitsIntoTheGamut) {
    struct Case {
        Oklch in;
        const char* out;
    };
    const Case cases[] = {
        {{1.5, 0.0, 0.0}, "#ffffff"},
        {{-0.2, 0.3, 1.0}, "#000000"},
        {{-1.0, 5.0, -7.0}, "#000000"},
        {{0.5, -0.3, 2.0}, "#636363"},   // a negative chroma counts as 0
        {{0.5, NAN, 2.0}, "#636363"},    // so does NaN
        {{0.7, 0.4, 0.0}, "#ff5799"},    // outside the gamut: the chroma is bisected down
        {{0.7, 0.4, 0.0 + 2 * M_PI}, "#ff5799"},  // any angle is accepted
        {{NAN, 0.1, 0.0}, "#000000"},
        {{0.5, 0.1, INFINITY}, "#000000"},
        {{0.5, INFINITY, 1.0}, "#636363"},  // no chroma is in gamut: the grey of that lightness
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(format_color(oklch_to_srgb(c.in)), c.out);
    }
}

TEST(Oklch, EveryColourOfAGridComesBackUnchanged) {
    // Steps of 3 include both ends, as 255 = 3 * 85, which makes 86 values per channel.
    for (int r = 0; r < 256; r += 3) {
        for (int g = 0; g < 256; g += 3) {
            for (int b = 0; b < 256; b += 3) {
                const Rgb colour{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
                const Rgb back = oklch_to_srgb(srgb_to_oklch(colour));
                ASSERT_EQ(back, colour) << format_color(colour) << " came back as " << format_color(back);
            }
        }
    }
}

TEST(Oklch, GreysHaveNoChromaAndComeBackUnchanged) {
    // The counter is an int because a byte would wrap from 255 to 0 and the loop would not end.
    for (int v = 0; v < 256; ++v) {
        const Rgb grey{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v)};
        const Oklch c = srgb_to_oklch(grey);
        // Greys keep a tiny residue of chroma, so the test asks for a bound and not for zero.
        EXPECT_LT(c.chroma, 0.0000001) << v;
        EXPECT_EQ(oklch_to_srgb(c), grey) << v;
    }
}

}  // namespace
