// The badge below the clock.

#include "horavelle_core/renderer/svg/element_badge.hpp"

#include "horavelle_core/numeric.hpp"
#include "horavelle_core/renderer/svg/element_quad.hpp"

#include <algorithm>
#include <cmath>

namespace horavelle_core::renderer::svg::element {

// The height is 1.9 % of the shorter window side, at least 1, and the width follows from the
// picture's proportions. At 1920 x 1080 that is 20.52, rounded to 21, and a 200 x 50 picture
// becomes 84 wide. picture_height is a divisor and must not be 0.
BadgeGeometry badge_geometry(std::uint32_t window_width, std::uint32_t window_height, std::uint32_t box_height,
                             std::uint32_t picture_width, std::uint32_t picture_height) {
    const float w_window = static_cast<float>(window_width);
    const float h_window = static_cast<float>(window_height);
    BadgeGeometry g;
    g.height =
        std::max<std::uint32_t>(numeric::saturating_round<std::uint32_t>(std::min(w_window, h_window) * 0.019f), 1);
    const float height = static_cast<float>(g.height);
    g.width = numeric::saturating_round<std::uint32_t>(static_cast<float>(picture_width) * height /
                                                       static_cast<float>(picture_height));
    // The box is centred, so the margin below it is half of what it leaves;
    // the badge's middle lies halfway through that margin.
    const float margin = box_height > window_height ? 0.0f : static_cast<float>(window_height - box_height);
    // Whole pixel positions let the texture, drawn at exactly the size of its quad, fall on the
    // window's pixels without blur.
    g.x = std::round((w_window - static_cast<float>(g.width)) * 0.5f);
    // With a window height of 1080, a box of 880 and a badge of 21, the margin is 200: 1080 - 50 -
    // 10.5 = 1019.5, rounded to 1020.
    g.y = std::round(h_window - margin * 0.5f * 0.5f - 0.5f * height);
    return g;
}

std::expected<void, std::string> BadgeRenderer::prepare(const PrepareContext& context) {
    const std::span<const std::uint8_t> png{reinterpret_cast<const std::uint8_t*>(png_.data()), png_.size()};
    auto picture = horavelle_core::svg::raster::decode_png(png);
    if (!picture) return std::unexpected("Badge does not load: " + picture.error());

    const auto g = badge_geometry(context.window_size.width, context.window_size.height, context.box_size.height,
                                  picture->width(), picture->height());
    // A very narrow picture can round to width 0, as 1 x 100 does at height 21, and a pixmap needs
    // at least one column.
    const std::uint32_t width = std::max<std::uint32_t>(g.width, 1);
    auto pixmap = horavelle_core::svg::raster::Pixmap::create(width, g.height);
    if (!pixmap) return std::unexpected(std::string("Badge has no size"));
    // Each axis has its own scale because both sides were rounded on their own; this way the
    // picture fills the pixmap to its edges.
    horavelle_core::svg::raster::draw_pixmap(
        *pixmap, *picture,
        horavelle_core::svg::raster::Transform::scale(
            static_cast<double>(static_cast<float>(width) / static_cast<float>(picture->width())),
            static_cast<double>(static_cast<float>(g.height) / static_cast<float>(picture->height()))));

    auto texture = gpu::create_texture_bind_group(context.device, context.queue, *pixmap, "Badge Texture");
    if (!texture) return std::unexpected(std::move(texture.error()));
    // Uses the width raised to at least 1, not g.width, so the quad matches the pixmap.
    const auto quad = window_quad_bytes(g.x, g.y, g.x + static_cast<float>(width), g.y + static_cast<float>(g.height),
                                        context.window_size);
    auto buffer = context.device.create_buffer_init({"Badge Vertices", quad, wgpu::BufferUsage::Vertex});
    if (!buffer) return std::unexpected(std::move(buffer.error()));

    // Replaced only after both resources exist, so a failed prepare leaves the former texture and
    // quad together.
    texture_ = std::move(*texture);
    vertex_buffer_ = std::move(*buffer);
    return {};
}

// The picture does not depend on the time; all the work is done in prepare.
void BadgeRenderer::update(wgpu::Queue&, const TimeOfDay&) {}

void BadgeRenderer::render(wgpu::RenderPass& pass, const TimeOfDay&) {
    if (!texture_ || !vertex_buffer_) return;
    pass.set_vertex_buffer(0, *vertex_buffer_);
    pass.set_bind_group(0, texture_->bind_group);
    // Six indices draw the quad as two triangles. The index buffer and the pipeline are not set
    // here and must already be on the pass.
    pass.draw_indexed(6, 1, 0, 0, 0);
}

}  // namespace horavelle_core::renderer::svg::element
