// Conversions between 8-bit sRGB and OkLCh through Oklab, with the matrices
// published with Oklab in their ten-decimal form.

#include "horavelle_core/svg/recolor.hpp"

#include <algorithm>
#include <cmath>

namespace horavelle_core::svg::recolor {

namespace {

// Undoes the sRGB transfer curve, so that 0 to 255 becomes linear light from 0 to 1. Byte 10 is
// about 0.0392, below the threshold, and takes the straight segment to about 0.0030.
double decode_channel(std::uint8_t byte) {
    const double v = byte / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

std::uint8_t encode_channel(double linear) {
    if (std::isnan(linear)) return 0;  // from a NaN lightness or an infinite hue
    // The clamp absorbs the slight overshoot that the gamut test tolerates. It would let a NaN
    // through, and converting that to an integer is undefined, hence the test before it.
    const double x = std::clamp(linear, 0.0, 1.0);
    const double v = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 0.4166666666666667) - 0.055;
    return static_cast<std::uint8_t>(std::clamp(std::round(v * 255.0), 0.0, 255.0));
}

struct Linear {
    double r, g, b;
};

// The hue is in radians. The cubes undo the cube roots of srgb_to_oklch. Channels may come out
// below 0 or above 1, so the caller has to test them before encoding.
Linear linear_at(double lightness, double chroma, double hue) {
    const double a = chroma * std::cos(hue);
    const double b = chroma * std::sin(hue);
    const double l_ = lightness + 0.3963377774 * a + 0.2158037573 * b;
    const double m_ = lightness - 0.1055613458 * a - 0.0638541728 * b;
    const double s_ = lightness - 0.0894841775 * a - 1.2914855480 * b;
    const double l = l_ * l_ * l_;
    const double m = m_ * m_ * m_;
    const double s = s_ * s_ * s_;
    return {
        4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
        -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
        -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s,
    };
}

// The small tolerance keeps rounding in the matrices from pushing a colour on the edge, such as
// pure white, into the chroma search.
bool channel_in_gamut(double x) { return x >= -0.000001 && x <= 1.000001; }  // false for NaN

bool in_gamut(const Linear& c) { return channel_in_gamut(c.r) && channel_in_gamut(c.g) && channel_in_gamut(c.b); }

}  // namespace

Oklch srgb_to_oklch(Rgb colour) {
    const double r = decode_channel(colour.r);
    const double g = decode_channel(colour.g);
    const double b = decode_channel(colour.b);
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    const double lab_l = 0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s;
    const double lab_a = 1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s;
    const double lab_b = 0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s;
    // The hue lies between -pi and pi. For a grey both axes are close to zero, so the angle is
    // mere rounding noise; check the chroma before relying on it.
    return {lab_l, std::hypot(lab_a, lab_b), std::atan2(lab_b, lab_a)};
}

Rgb oklch_to_srgb(Oklch colour) {
    // A NaN lightness stays NaN here; the gamut test refuses its channels and
    // the encoder writes them as 0.
    const double lightness = std::clamp(colour.lightness, 0.0, 1.0);
    // The comparison is false for NaN, so a NaN chroma becomes 0 just like a negative one.
    const double chroma = colour.chroma >= 0.0 ? colour.chroma : 0.0;
    const double hue = colour.hue;

    Linear linear = linear_at(lightness, chroma, hue);
    // A colour outside sRGB keeps its lightness and hue and gives up chroma. The search halves the
    // interval between grey and the requested chroma 24 times: from 0.4 the remaining gap is about
    // 0.00000002.
    if (!in_gamut(linear)) {
        double low = 0.0;
        double high = chroma;
        for (int step = 0; step < 24; ++step) {
            const double mid = (high + low) * 0.5;
            if (in_gamut(linear_at(lightness, mid, hue))) {
                low = mid;
            } else {
                high = mid;
            }
        }
        // Takes low rather than the last midpoint, which may have failed the gamut test.
        linear = linear_at(lightness, low, hue);
    }
    return {encode_channel(linear.r), encode_channel(linear.g), encode_channel(linear.b)};
}

}  // namespace horavelle_core::svg::recolor
