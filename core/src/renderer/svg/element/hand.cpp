// The hand: a group turned on the GPU about its pivot.

#include "horavelle_core/renderer/svg/element_hand.hpp"

#include "renderer/svg/element/group_picture.hpp"

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <cstring>

namespace horavelle_core::renderer::svg::element {

namespace {

static_assert(std::endian::native == std::endian::little, "GPU uniforms are written in the host's byte order");

// The 32-bit float nearest to -pi/180.
constexpr float minus_radians_per_degree = -0.017453292f;

}  // namespace

std::array<std::uint8_t, 80> hand_transform_bytes(float angle_degrees, float pivot_x, float pivot_y, float aspect) {
    const float r = angle_degrees * minus_radians_per_degree;
    const float c = std::cos(r);
    const float s = std::sin(r);
    // clang-format off
    const std::array<float, 20> values{c, -s, 0, 0,
                                       s,  c, 0, 0,
                                       0,  0, 1, 0,
                                       0,  0, 0, 1,
                                       pivot_x, pivot_y, aspect, 0};
    // clang-format on
    std::array<std::uint8_t, 80> bytes{};
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

std::array<float, 2> hand_sample_point(const std::array<std::uint8_t, 80>& uniform, float u, float v) {
    std::array<float, 20> m{};
    std::memcpy(m.data(), uniform.data(), uniform.size());
    const float px = m[16], py = m[17], aspect = m[18];
    const float dx = (u - px) * aspect;
    const float dy = v - py;
    // Element (column c, row r) is at 4c + r.
    const float ex = m[0] * dx + m[1] * dy;
    const float ey = m[4] * dx + m[5] * dy;
    return {ex / aspect + px, ey + py};
}

HandRenderer::HandRenderer(metadata::parser::ClockElement element, metadata::parser::Rotate rotate)
    : element_(std::move(element)), angle_expr_(std::move(rotate.angle_expr)), center_(rotate.center) {}

std::expected<std::unique_ptr<HandRenderer>, std::string> HandRenderer::create(metadata::parser::ClockElement element) {
    const auto* rotate = std::get_if<metadata::parser::Rotate>(&element.transform);
    if (rotate == nullptr) {
        return std::unexpected(fmt::format("HandRenderer requires Rotate transform, got {}",
                                           metadata::parser::debug_string(element.transform)));
    }
    auto copy = *rotate;
    return std::unique_ptr<HandRenderer>(new HandRenderer(std::move(element), std::move(copy)));
}

std::expected<void, std::string> HandRenderer::prepare(const PrepareContext& context) {
    // The picture depends on the group alone: the hands of a pass that turn one
    // group share it, each turning it by its own uniform.
    auto texture = group_picture(context, element_.id, fmt::format("{} Texture", element_.id));
    if (!texture) return std::unexpected(std::move(texture.error()));

    auto buffer = context.device.create_buffer(
        {fmt::format("{} Transform Buffer", element_.id), 80, wgpu::BufferUsage::Uniform | wgpu::BufferUsage::CopyDst});
    if (!buffer) return std::unexpected(std::move(buffer.error()));

    auto bind_group = context.device.create_bind_group({fmt::format("{} Transform Bind Group", element_.id),
                                                        context.pipelines.transform_bind_group_layout,
                                                        {{0, wgpu::BufferBinding{*buffer, 0, std::nullopt}}}});
    if (!bind_group) return std::unexpected(std::move(bind_group.error()));

    // The texture covers the whole drawing, so the centre in drawing units
    // divided by the drawing's size is the pivot's texture coordinate.
    pivot_ = center_ ? std::array<float, 2>{center_->x / context.tree.width(), center_->y / context.tree.height()}
                     : std::array<float, 2>{0.5f, 0.5f};
    const auto& picture = (*texture)->texture;
    aspect_ = static_cast<float>(picture.width()) / static_cast<float>(picture.height());

    texture_ = std::move(*texture);
    transform_buffer_ = std::move(*buffer);
    transform_bind_group_ = std::move(*bind_group);
    return {};
}

void HandRenderer::update(wgpu::Queue& queue, const TimeOfDay& time) {
    if (!transform_buffer_) return;
    const float angle = metadata::formula::evaluate_number(angle_expr_, time);
    const auto bytes = hand_transform_bytes(angle, pivot_[0], pivot_[1], aspect_);
    // Written every frame; a write into a buffer of the right size cannot fail.
    (void)queue.write_buffer(*transform_buffer_, 0, bytes);
}

void HandRenderer::render(wgpu::RenderPass& pass, const TimeOfDay&) {
    if (!texture_ || !transform_bind_group_) return;
    pass.set_bind_group(0, texture_->bind_group);
    const std::uint32_t offsets[] = {0};
    pass.set_bind_group(1, *transform_bind_group_, offsets);
    pass.draw_indexed(6, 1, 0, 0, 0);
}

bool HandRenderer::needs_frequent_updates() const { return angle_expr_.uses("millisecond"); }

}  // namespace horavelle_core::renderer::svg::element
