// The rings' angle over time: a pause, then eased turns.

#include "horavelle_core/renderer/svg/loading.hpp"

#include <cmath>

namespace horavelle_core::renderer::svg::loading {

namespace {
// Gives the rings' angle for a moment: 0 during the pause, then one full turn after another, each
// slowed at its start and end by an easing curve.
constexpr auto pause = std::chrono::milliseconds(300);
constexpr float turn_seconds = 2.2f;
}  // namespace

float ease(float p) {
    const auto x = [](float s) {
        const float r = 1.0f - s;
        return 3.0f * r * r * s * 0.55f + 3.0f * r * s * s * 0.45f + s * s * s;
    };
    const auto y = [](float s) { return 3.0f * (1.0f - s) * s * s + s * s * s; };
    float lo = 0.0f;
    float hi = 1.0f;
    // x rises steadily with s, so halving the interval closes in on the s whose x is p.
    for (int i = 0; i < 30; ++i) {
        const float m = (lo + hi) * 0.5f;
        if (x(m) < p) {
            lo = m;
        } else {
            hi = m;
        }
    }
    return y((lo + hi) * 0.5f);
}

float animation_angle(std::chrono::nanoseconds elapsed) {
    if (elapsed < pause) return 0.0f;
    const auto since = elapsed - pause;
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(since);
    const float t = static_cast<float>(whole.count()) + static_cast<float>((since - whole).count()) / 1e9f;
    // The share of the current turn: 3.6 s elapsed leave 3.3 s after the pause, 1.1 s into the
    // second turn, so p is 0.5 and the angle 180.
    const float p = std::fmod(t, turn_seconds) / turn_seconds;
    return 360.0f * ease(p);
}

}  // namespace horavelle_core::renderer::svg::loading
