#pragma once
// A group of the face that turns about a pivot by the angle its formula gives,
// such as a clock hand. The group is rasterised once per preparation into a
// texture covering the whole face, which the hands of the pass that turn the
// same group share (GroupPictureCache); every frame only the hand's own 80-byte
// transform uniform is rewritten and the Dynamic pipeline turns the texture
// coordinates.

#include "horavelle_core/renderer/svg/element.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace horavelle_core::renderer::svg::element {

// The Dynamic Shader's Transform uniform for a hand turned clockwise by
// `angle_degrees`: a 4x4 matrix column by column, (c, -s, 0, 0), (s, c, 0, 0),
// (0, 0, 1, 0), (0, 0, 0, 1), then (pivot x, pivot y, aspect, 0), with
// r = angle x (-pi/180) and c = cos r, s = sin r, all 32-bit floats, little-endian.
std::array<std::uint8_t, 80> hand_transform_bytes(float angle_degrees, float pivot_x, float pivot_y, float aspect);

// Where the Dynamic Shader samples for the texture coordinate (u, v) under the
// uniform above: the offset from the pivot, its horizontal part scaled by the
// aspect, turned by the matrix's upper-left 2x2 block, unscaled again.
std::array<float, 2> hand_sample_point(const std::array<std::uint8_t, 80>& uniform, float u, float v);

class HandRenderer final : public ElementRenderer {
public:
    // Refuses a transform other than Rotate with
    // "HandRenderer requires Rotate transform, got {:?}" (its debug form).
    static std::expected<std::unique_ptr<HandRenderer>, std::string> create(metadata::parser::ClockElement element);

    std::expected<void, std::string> prepare(const PrepareContext& context) override;
    void update(wgpu::Queue& queue, const TimeOfDay& time) override;
    void render(wgpu::RenderPass& pass, const TimeOfDay& time) override;
    // True when the angle formula reads $millisecond.
    bool needs_frequent_updates() const override;
    bool uses_dynamic_pipeline() const override { return true; }

    const metadata::parser::ClockElement& element() const { return element_; }
    // The pivot in texture coordinates, (0.5, 0.5) until prepared.
    std::array<float, 2> pivot() const { return pivot_; }
    // The texture's width over its height, 1 until prepared.
    float aspect() const { return aspect_; }

private:
    HandRenderer(metadata::parser::ClockElement element, metadata::parser::Rotate rotate);

    metadata::parser::ClockElement element_;
    metadata::formula::ValueExpression angle_expr_;
    std::optional<metadata::parser::Point> center_;
    GroupPictureCache::Picture texture_;
    std::optional<wgpu::Buffer> transform_buffer_;
    std::optional<wgpu::BindGroup> transform_bind_group_;
    std::array<float, 2> pivot_{0.5f, 0.5f};
    float aspect_ = 1.0f;
};

}  // namespace horavelle_core::renderer::svg::element
