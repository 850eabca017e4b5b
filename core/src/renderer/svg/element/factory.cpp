// Picking the renderer of a clock element by its transform.

#include "horavelle_core/renderer/svg/element.hpp"

#include "horavelle_core/renderer/svg/element_digit.hpp"
#include "horavelle_core/renderer/svg/element_glyph.hpp"
#include "horavelle_core/renderer/svg/element_hand.hpp"
#include "horavelle_core/renderer/svg/element_sprite.hpp"

namespace horavelle_core::renderer::svg::element {

namespace {

// Passes ownership on as the base type, or the error text unchanged, so that each branch below can
// return its own renderer type.
template <typename Renderer>
std::expected<std::unique_ptr<ElementRenderer>, std::string> boxed(
    std::expected<std::unique_ptr<Renderer>, std::string> made) {
    if (!made) return std::unexpected(std::move(made.error()));
    return std::unique_ptr<ElementRenderer>(std::move(*made));
}

}  // namespace

// Rotate gives a hand, Text a digit, and a Sprite either a glyph or a plain sprite. Only the digit
// takes run_job, as it draws in jobs.
std::expected<std::unique_ptr<ElementRenderer>, std::string> create_element_renderer(
    metadata::parser::ClockElement element, jobs::RunJob run_job) {
    using namespace metadata::parser;
    if (std::holds_alternative<Rotate>(element.transform)) return boxed(HandRenderer::create(std::move(element)));
    if (std::holds_alternative<Text>(element.transform)) {
        return boxed(DigitRenderer::create(std::move(element), std::move(run_job)));
    }
    // std::get throws for a transform other than Sprite, so a new kind needs its own branch above
    // this line.
    if (std::get<Sprite>(element.transform).glyphs) return boxed(GlyphRenderer::create(std::move(element)));
    return boxed(SpriteRenderer::create(std::move(element)));
}

}  // namespace horavelle_core::renderer::svg::element
