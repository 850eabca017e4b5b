#pragma once
// The badge: a small fixed picture centred below the clock, halfway through the
// margin between the clock's box and the window's bottom edge. It belongs to no
// clock element; the preparation appends it after the element renderers.

#include "horavelle_core/renderer/svg/element.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace horavelle_core::renderer::svg::element {

// The embedded badge picture: a PNG of 804 x 112 pixels.
extern const std::string_view BADGE_PNG;

// Where the badge goes in a window: `width` x `height` pixels (width may be 0
// for a degenerate picture; the drawn width is then 1), top-left corner at
// (x, y) in window pixels, not rounded to integers.
struct BadgeGeometry {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    float x = 0;
    float y = 0;
};

// The badge's place for a window of window_width x window_height, a clock box
// of box_height and a picture of picture_width x picture_height: height 1.9 %
// of the window's shorter side (at least 1), width by the picture's aspect.
BadgeGeometry badge_geometry(std::uint32_t window_width, std::uint32_t window_height, std::uint32_t box_height,
                             std::uint32_t picture_width, std::uint32_t picture_height);

class BadgeRenderer final : public ElementRenderer {
public:
    BadgeRenderer() = default;

    // "Badge does not load: {}" when the picture does not decode, "Badge has no
    // size" when no pixel map of its size can be made; the earlier texture and
    // vertex buffer then stay.
    std::expected<void, std::string> prepare(const PrepareContext& context) override;
    void update(wgpu::Queue& queue, const TimeOfDay& time) override;
    void render(wgpu::RenderPass& pass, const TimeOfDay& time) override;

    // The picture to draw; BADGE_PNG unless a test gives another.
    void set_picture(std::string_view png) { png_ = png; }

private:
    std::string_view png_ = BADGE_PNG;
    std::optional<wgpu::Buffer> vertex_buffer_;
    std::optional<gpu::TextureBinding> texture_;
};

}  // namespace horavelle_core::renderer::svg::element
