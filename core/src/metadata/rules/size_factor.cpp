// The size of the clock box as a share of the window.

#include "horavelle_core/metadata/rules.hpp"

#include <algorithm>
#include <cmath>

namespace horavelle_core::metadata::rules {

std::optional<float> size_factor(const FaceMetadata& face, const TimeOfDay& time) {
    if (!face.size) return std::nullopt;
    const auto value = face.size->evaluate(time);
    if (!value) return std::nullopt;
    const auto percent = value->as_number();
    // A not-a-number would pass the clamp and make a clock box of no size, and
    // it never equals itself, so every comparison would see a new look.
    if (!percent || std::isnan(*percent)) return std::nullopt;
    // Infinities clamp like any other number out of range.
    const double clamped = std::clamp(*percent, 10.0, 100.0);
    return static_cast<float>(clamped) / 100.0f;
}

}  // namespace horavelle_core::metadata::rules
