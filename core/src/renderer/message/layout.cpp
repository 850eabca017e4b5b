/*
 * Places a logo, a title and lines of text for a window size and writes the texts as an SVG
 * document. All positions come from the window's width and height; message_svg then turns that
 * layout into markup, with numbers going through format_float and texts through escape_text. The
 * logo is not part of the SVG, only its box is in the layout. Nothing is kept between calls.
 */
#include "horavelle_core/renderer/message/layout.hpp"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

namespace horavelle_core::renderer::message {

MessageLayout message_layout(std::uint32_t width, std::uint32_t height) {
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    MessageLayout layout;
    // At 1920 x 1080 the side is 216, left is 852 and top is 324, so the logo's lower edge lies on
    // the middle of the window, at 540.
    layout.logo_side = std::min(w, h) * 0.2f;
    layout.logo_left = (w - layout.logo_side) * 0.5f;
    layout.logo_top = h * 0.5f - layout.logo_side;
    // The 12 pixel floor takes over in windows less than 375 pixels high.
    layout.title_size = std::max(0.032f * h, 12.0f);
    layout.anchor_x = 0.5f * w;
    layout.title_y = 2.2f * layout.title_size + (layout.logo_side + layout.logo_top);
    layout.line_size = 0.7f * layout.title_size;
    return layout;
}

std::string format_float(float value) {
    // Fixed notation without a precision is the shortest form that reads back
    // as the same float.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc{}) return "0";
    return std::string(buffer, result.ptr);
}

// Quotes pass unchanged, so the result fits between tags but not inside an attribute value.
std::string escape_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string message_svg(const MessageLayout& layout, std::uint32_t width, std::uint32_t height,
                        const MessageText& text) {
    std::string svg = fmt::format(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="{}" height="{}" font-family="sans-serif" text-anchor="middle">)",
        width, height);
    const std::string x = format_float(layout.anchor_x);
    svg += fmt::format(R"(<text x="{}" y="{}" font-size="{}" fill="#e0e0e0">{}</text>)", x,
                       format_float(layout.title_y), format_float(layout.title_size), escape_text(text.title));
    // With a title size of 20 the line size is 14: the first line sits 16 + 21 = 37 below the
    // title, each further one 21 lower.
    float y = 0.8f * layout.title_size + layout.title_y;
    const std::string line_size = format_float(layout.line_size);
    for (const std::string_view line : text.lines) {
        y = 1.5f * layout.line_size + y;
        svg += fmt::format(R"(<text x="{}" y="{}" font-size="{}" fill="#a0a0a0">{}</text>)", x, format_float(y),
                           line_size, escape_text(line));
    }
    svg += "</svg>";
    return svg;
}

}  // namespace horavelle_core::renderer::message
