// Where glyphs go in the window, their quads and the fade uniform.

#include "horavelle_core/renderer/svg/element_glyph.hpp"

#include "horavelle_core/numeric.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace horavelle_core::renderer::svg::element {

// Turns a drawing's measures into window pixels and those into the bytes the GPU reads. One factor
// fits the drawing into a box, and a glyph's place relative to its marker, multiplied by such a
// factor, becomes a rectangle of whole pixels. That rectangle then goes either into a quad,
// through the overload of `window_quad_bytes` that takes floats, or into one half of the fade
// uniform. Nothing here keeps state, and the progress of a fade is worked out apart from the
// rectangles.
float fit_scale(float drawing_width, float drawing_height, PixelSize box) {
    const float by_width = static_cast<float>(box.width) / drawing_width;
    const float by_height = static_cast<float>(box.height) / drawing_height;
    // Not-a-number comes from 0 / 0, and the other side then decides. Otherwise the smaller ratio
    // wins: a 300 x 150 drawing in a 600 x 600 box has ratios 2 and 4 and gets 2.
    if (std::isnan(by_width)) return by_height;
    if (std::isnan(by_height)) return by_width;
    return std::min(by_width, by_height);
}

GlyphRect place_glyph(const GlyphSet::Entry& glyph, PointF position, float center_y, float scale, PointF offset) {
    // The glyph's own visible middle goes to the marker horizontally; the
    // set's common middle vertically, so glyphs keep their drawn heights.
    const float x =
        (-0.5f * (glyph.visible.left + glyph.visible.right) + position.x + glyph.origin.x) * scale + offset.x;
    const float y = (position.y - center_y + glyph.origin.y) * scale + offset.y;
    // Only the position is scaled here; the size is already in raster pixels.
    return {numeric::saturating_round<std::int32_t>(x), numeric::saturating_round<std::int32_t>(y), glyph.size.width,
            glyph.size.height};
}

std::array<std::uint8_t, 80> window_quad_bytes(const GlyphRect& rect, PixelSize window) {
    // The integer right and bottom edges first, then the floats.
    const std::int64_t right = std::int64_t{rect.x} + rect.width;
    // Added in 64 bits, because a saturated coordinate may stand at the 32-bit limit, where adding
    // the size would overflow.
    const std::int64_t bottom = std::int64_t{rect.y} + rect.height;
    return window_quad_bytes(static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(right),
                             static_cast<float>(bottom), window);
}

std::array<std::uint8_t, 48> fade_uniform_bytes(const GlyphRect& from, const GlyphRect& to, float progress) {
    // The zeros fill the last group of four floats, so that the twelve values make exactly the 48
    // bytes copied below.
    const std::array<float, 12> values{static_cast<float>(from.x),
                                       static_cast<float>(from.y),
                                       static_cast<float>(from.width),
                                       static_cast<float>(from.height),
                                       static_cast<float>(to.x),
                                       static_cast<float>(to.y),
                                       static_cast<float>(to.width),
                                       static_cast<float>(to.height),
                                       progress,
                                       0.0f,
                                       0.0f,
                                       0.0f};
    std::array<std::uint8_t, 48> bytes{};
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

namespace {

float seconds(std::chrono::nanoseconds duration) {
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(duration);
    const auto nanos = duration - whole;
    return static_cast<float>(whole.count()) + static_cast<float>(nanos.count()) / 1'000'000'000.0f;
}

}  // namespace

float fade_progress(std::chrono::nanoseconds elapsed, std::chrono::nanoseconds duration) {
    const float progress = seconds(elapsed) / seconds(duration);
    // 0 / 0 for a fade of no length: it is over at once.
    if (std::isnan(progress)) return 1.0f;
    // A fade of no length with time elapsed gives infinity, which ends here as 1.
    return std::min(progress, 1.0f);
}

}  // namespace horavelle_core::renderer::svg::element
