#pragma once
// A group E of the face whose sub-drawings E_0, E_1, ... are alternative
// pictures; its formula's value picks one. All pictures are rasterised once per
// preparation, shared with the other sprites of the pass that show the same
// group (GroupPictureCache); a frame only picks one.

#include "horavelle_core/renderer/svg/element.hpp"

#include <cstdint>
#include <vector>

namespace horavelle_core::renderer::svg::element {

class SpriteRenderer final : public ElementRenderer {
public:
    // Refuses a transform other than Sprite with "SpriteRenderer requires Sprite transform, got {:?}".
    static std::expected<std::unique_ptr<SpriteRenderer>, std::string> create(metadata::parser::ClockElement element);

    std::expected<void, std::string> prepare(const PrepareContext& context) override;
    void update(wgpu::Queue& queue, const TimeOfDay& time) override;
    void render(wgpu::RenderPass& pass, const TimeOfDay& time) override;

    const metadata::parser::ClockElement& element() const { return element_; }
    std::size_t texture_count() const { return textures_.size(); }
    // The picture drawn: the value, at most the last picture.
    std::uint32_t index() const { return index_; }

private:
    SpriteRenderer(metadata::parser::ClockElement element, metadata::formula::ValueExpression value_expr);

    metadata::parser::ClockElement element_;
    metadata::formula::ValueExpression value_expr_;
    std::vector<GroupPictureCache::Picture> textures_;
    std::uint32_t index_ = 0;
};

}  // namespace horavelle_core::renderer::svg::element
