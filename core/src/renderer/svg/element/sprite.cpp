// The sprite: one of the group's own numbered pictures, picked by value.

#include "horavelle_core/renderer/svg/element_sprite.hpp"

#include "horavelle_platform/log.hpp"
#include "renderer/svg/element/group_picture.hpp"
#include "renderer/svg/element/whole_value.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace horavelle_core::renderer::svg::element {

namespace {
// Shows one picture out of an element's numbered series. An element is accepted only with a Sprite
// transform, whose formula is kept; preparing fetches the pictures from the pass's shared cache,
// each update turns the formula's value into an index, and rendering draws the picture at that
// index. Updates belong after preparation, because the index is limited by the number of pictures
// held at that moment.
constexpr horavelle_platform::log::Target logger{"horavelle_core::renderer::svg::element::sprite"};
}

SpriteRenderer::SpriteRenderer(metadata::parser::ClockElement element, metadata::formula::ValueExpression value_expr)
    : element_(std::move(element)), value_expr_(std::move(value_expr)) {}

std::expected<std::unique_ptr<SpriteRenderer>, std::string> SpriteRenderer::create(
    metadata::parser::ClockElement element) {
    const auto* sprite = std::get_if<metadata::parser::Sprite>(&element.transform);
    if (sprite == nullptr) {
        return std::unexpected(fmt::format("SpriteRenderer requires Sprite transform, got {}",
                                           metadata::parser::debug_string(element.transform)));
    }
    // Copied out first: `sprite` points into `element`, which is moved away in the next statement.
    auto value_expr = sprite->value_expr;
    return std::unique_ptr<SpriteRenderer>(new SpriteRenderer(std::move(element), std::move(value_expr)));
}

std::expected<void, std::string> SpriteRenderer::prepare(const PrepareContext& context) {
    logger.debug("Preparing sprite textures for element '{}'...", element_.id);
    const std::uint32_t count = count_glyphs(context.tree, element_.id);
    // Preparing again starts from an empty list, otherwise the new pictures would follow the old
    // ones and the indices would pick the old.
    textures_.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        logger.debug("  Rendering sprite texture for digit {}", i);
        // A picture depends on its group alone: the sprites of a pass that show
        // the same group share it.
        auto texture = group_picture(context, fmt::format("{}_{}", element_.id, i),
                                     fmt::format("{} Sprite {} Texture", element_.id, i));
        if (!texture)
            return std::unexpected(fmt::format("Failed to create sprite texture for digit {}: {}", i, texture.error()));
        textures_.push_back(std::move(*texture));
    }
    logger.debug("  All sprite textures created successfully");
    return {};
}

void SpriteRenderer::update(wgpu::Queue&, const TimeOfDay& time) {
    const std::uint32_t value = whole_value(value_expr_, time);
    // Values past the end show the last picture: with ten pictures, 12 gives 9. The empty case is
    // taken apart because size() - 1 would wrap around.
    index_ = textures_.empty() ? 0 : std::min(value, static_cast<std::uint32_t>(textures_.size() - 1));
}

void SpriteRenderer::render(wgpu::RenderPass& pass, const TimeOfDay&) {
    // Covers a sprite without pictures, where index 0 is already out of range.
    if (index_ >= textures_.size()) return;
    pass.set_bind_group(0, textures_[index_]->bind_group);
    pass.draw_indexed(6, 1, 0, 0, 0);
}

}  // namespace horavelle_core::renderer::svg::element
