// The digit: a group whose first text shows a whole number.

#include "horavelle_core/renderer/svg/element_digit.hpp"

#include "horavelle_platform/fatal.hpp"
#include "horavelle_core/svg/processor.hpp"
#include "renderer/svg/element/whole_value.hpp"

#include <fmt/format.h>

#include <charconv>

namespace horavelle_core::renderer::svg::element {

std::string digit_text(std::uint32_t value) {
    // std::to_chars of an unsigned number writes decimal digits only: nothing
    // that could be read as markup reaches the face text.
    char buffer[16];
    const auto result = std::to_chars(std::begin(buffer), std::end(buffer), value);
    return std::string(buffer, result.ptr);
}

DigitRenderer::DigitRenderer(metadata::parser::ClockElement element, metadata::formula::ValueExpression value_expr)
    : element_(std::move(element)), value_expr_(std::move(value_expr)) {}

std::expected<std::unique_ptr<DigitRenderer>, std::string> DigitRenderer::create(
    metadata::parser::ClockElement element) {
    const auto* text = std::get_if<metadata::parser::Text>(&element.transform);
    if (text == nullptr) {
        return std::unexpected(fmt::format("DigitRenderer requires Text transform, got {}",
                                           metadata::parser::debug_string(element.transform)));
    }
    auto value_expr = text->value_expr;
    return std::unique_ptr<DigitRenderer>(new DigitRenderer(std::move(element), std::move(value_expr)));
}

std::expected<gpu::TextureBinding, std::string> DigitRenderer::render_digit_texture(const wgpu::Device& device,
                                                                                    wgpu::Queue& queue,
                                                                                    std::uint32_t value) const {
    const std::string_view face_svg = pictures_ ? std::string_view(pictures_->face_svg()) : std::string_view();
    const std::string svg_text =
        horavelle_core::svg::processor::replace_element_text(face_svg, element_.id, digit_text(value));
    auto tree = horavelle_core::svg::raster::parse_svg_tree(svg_text);
    // Only the digits of one text node changed in a text that parsed before.
    if (!tree) horavelle_platform::fatal("Failed to parse SVG");
    auto pixmap = horavelle_core::svg::raster::render_group_at_window_scale(*tree, element_.id, box_size_.width,
                                                                            box_size_.height);
    if (!pixmap) return std::unexpected(std::move(pixmap.error()));
    return gpu::create_texture_bind_group(device, queue, *pixmap, fmt::format("{} Texture", element_.id));
}

std::expected<GroupPictureCache::Picture, std::string> DigitRenderer::picture_of(const wgpu::Device& device,
                                                                                 wgpu::Queue& queue,
                                                                                 std::uint32_t value) const {
    // Every digit of a pass draws from the same face text at the same size, so
    // the group and the text decide the picture.
    return pictures_->get_or_draw(element_.id, digit_text(value),
                                  [&] { return render_digit_texture(device, queue, value); });
}

std::expected<void, std::string> DigitRenderer::prepare(const PrepareContext& context) {
    pictures_ = context.group_pictures;
    box_size_ = context.box_size;
    device_ = context.device;
    auto picture = picture_of(context.device, context.queue, 0);
    if (!picture) return std::unexpected(std::move(picture.error()));
    texture_ = std::move(*picture);
    shown_ = 0;
    return {};
}

void DigitRenderer::update(wgpu::Queue& queue, const TimeOfDay& time) {
    const std::uint32_t value = whole_value(value_expr_, time);
    if (shown_ == value) return;
    if (!device_) return;
    // A value that cannot be drawn keeps the last picture and `shown`, so every
    // update tries it again until it draws or the value changes. Since the
    // group drew with "0" in `prepare`, only a GPU error, which may pass, or a
    // text that leaves the group nothing to draw fails here; the second is too
    // rare to be worth remembering.
    auto picture = picture_of(*device_, queue, value);
    if (!picture) return;
    texture_ = std::move(*picture);
    shown_ = value;
}

void DigitRenderer::render(wgpu::RenderPass& pass, const TimeOfDay&) {
    if (!texture_) return;
    pass.set_bind_group(0, texture_->bind_group);
    pass.draw_indexed(6, 1, 0, 0, 0);
}

}  // namespace horavelle_core::renderer::svg::element
