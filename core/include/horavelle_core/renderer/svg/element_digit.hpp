#pragma once
// A group of the face whose first text shows its formula's value as a whole
// number. The value is written into the face text and the group rasterised
// anew, on the event-loop thread, only in frames in which the value changes,
// and only when no other digit of the pass shows that group with that value:
// digits share their pictures through the pass's GroupPictureCache.

#include "horavelle_core/renderer/svg/element.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace horavelle_core::renderer::svg::element {

// The value in decimal: digits only, no sign, no leading zeros (0, 7, 42).
// Only these characters ever go into the face text.
std::string digit_text(std::uint32_t value);

class DigitRenderer final : public ElementRenderer {
public:
    // Refuses a transform other than Text with "DigitRenderer requires Text transform, got {:?}".
    static std::expected<std::unique_ptr<DigitRenderer>, std::string> create(metadata::parser::ClockElement element);

    std::expected<void, std::string> prepare(const PrepareContext& context) override;
    void update(wgpu::Queue& queue, const TimeOfDay& time) override;
    void render(wgpu::RenderPass& pass, const TimeOfDay& time) override;

    const metadata::parser::ClockElement& element() const { return element_; }
    // The value the texture shows; none before the first prepare.
    std::optional<std::uint32_t> shown() const { return shown_; }

    // The picture the renderer draws: none before the first prepare; shared
    // with the digits of its pass that show the same group with the same value.
    const GroupPictureCache::Picture& picture() const { return texture_; }

    // The element drawn with `value`, from the face text of the last prepare's
    // pass and its box size, drawn anew (not taken from the cache). The face
    // text parsed before with another number in the same place, so a parse
    // failure here ends the process ("Failed to parse SVG").
    std::expected<gpu::TextureBinding, std::string> render_digit_texture(const wgpu::Device& device, wgpu::Queue& queue,
                                                                         std::uint32_t value) const;

private:
    DigitRenderer(metadata::parser::ClockElement element, metadata::formula::ValueExpression value_expr);

    // The picture of `value`: one a digit of the pass shows, or drawn.
    std::expected<GroupPictureCache::Picture, std::string> picture_of(const wgpu::Device& device, wgpu::Queue& queue,
                                                                       std::uint32_t value) const;

    metadata::parser::ClockElement element_;
    metadata::formula::ValueExpression value_expr_;
    // The last prepare's pass: its face text and its pictures.
    std::shared_ptr<GroupPictureCache> pictures_;
    PixelSize box_size_{};
    std::optional<wgpu::Device> device_;
    std::optional<std::uint32_t> shown_;
    GroupPictureCache::Picture texture_;
};

}  // namespace horavelle_core::renderer::svg::element
