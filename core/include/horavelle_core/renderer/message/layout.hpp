#pragma once
// Where the message face puts its logo and texts for a window size, and the
// SVG text of the texts.

#include "horavelle_core/renderer/message.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace horavelle_core::renderer::message {

// Positions in pixels, 32-bit float as the picture is drawn.
struct MessageLayout {
    float logo_side = 0;   // L = min(W, H) * 0.2
    float logo_left = 0;   // (W - L) / 2
    float logo_top = 0;    // H / 2 - L: the logo's bottom edge is the window's middle
    float title_size = 0;  // F = max(0.032 * H, 12)
    float anchor_x = 0;    // the texts' horizontal middle, W / 2
    float title_y = 0;     // the title's baseline, 2.2 F below the logo
    float line_size = 0;   // 0.7 F
};

MessageLayout message_layout(std::uint32_t width, std::uint32_t height);

// The texts as one SVG document of width x height, without white space
// between the elements.
std::string message_svg(const MessageLayout& layout, std::uint32_t width, std::uint32_t height,
                        const MessageText& text);

// The shortest decimal that reads back as the same float, never with an
// exponent and without a fraction when whole: 640, 12.5, 13.440001.
std::string format_float(float value);

// Text content with "&", "<" and ">" escaped; quotes are left alone.
std::string escape_text(std::string_view text);

}  // namespace horavelle_core::renderer::message
