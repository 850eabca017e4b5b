/*
 * Paints a fixed message and a logo on the CPU once per window size, then hands the same pixels to
 * a presenter on each render. Both factory functions end in resize, which sizes the presenter,
 * lays out and paints the picture and packs it into pixels_; render only passes that buffer on. A
 * failure while painting or presenting is logged, not returned, and a logo or text that cannot be
 * drawn is left out while the rest still appears.
 */
#include "horavelle_platform/log.hpp"

#include <fmt/format.h>
#include "horavelle_core/renderer/message.hpp"
#include "horavelle_core/renderer/message/layout.hpp"
#include "horavelle_core/svg/raster.hpp"

#include <algorithm>

namespace horavelle_core::renderer::message {

namespace {

constexpr horavelle_platform::log::Target logger{"horavelle_core::renderer::message"};

namespace raster = svg::raster;

// The logo, L x L pixels with its top-left corner at (left, top).
void draw_logo(raster::Pixmap& target, const MessageLayout& layout) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(LOGO_PNG.data());
    auto logo = raster::decode_png({bytes, LOGO_PNG.size()});
    if (!logo) {
        logger.warn("Could not decode the logo: {}", logo.error());
        return;
    }
    // The width alone sets the scale for both axes, so the logo keeps its proportions: 432 pixels
    // wide at a side of 216 gives 0.5. Scaling comes before the move, otherwise the offset would
    // be scaled too.
    const double scale = static_cast<double>(layout.logo_side) / static_cast<double>(logo->width());
    const auto transform = raster::Transform::scale(scale, scale).then(
        raster::Transform::translate(layout.logo_left, layout.logo_top));
    raster::draw_pixmap(target, *logo, transform);
}

// The texts, made smaller about the title's anchor when they would be wider
// than 90 % of the window.
void draw_texts(raster::Pixmap& target, const MessageLayout& layout, std::uint32_t width, std::uint32_t height,
                const MessageText& text) {
    auto tree = raster::parse_svg_tree(message_svg(layout, width, height, text));
    if (!tree) {
        logger.warn("Could not lay out the message: {}", tree.error());
        return;
    }
    const auto bounds = raster::drawing_bounds(*tree);
    // A drawing without bounds counts as width 0, which skips the division below and leaves the
    // scale at 1.
    const float text_width = bounds ? bounds->right - bounds->left : 0.0f;
    float shrink = 1.0f;
    // In a window 1000 wide, a text of 1200 gives 900 / 1200 = 0.75; one of 800 would give 1.125
    // and is held at 1, so texts are never enlarged.
    if (text_width > 0.0f) shrink = std::min(0.9f * static_cast<float>(width) / text_width, 1.0f);
    const auto transform = raster::Transform::translate(-layout.anchor_x, -layout.title_y)
                               .then(raster::Transform::scale(shrink, shrink))
                               .then(raster::Transform::translate(layout.anchor_x, layout.title_y));
    raster::render_tree_onto(*tree, target, transform);
}

}  // namespace

MessageRenderer::MessageRenderer(std::unique_ptr<SoftwarePresenter> presenter, MessageText text)
    : presenter_(std::move(presenter)), text_(text) {}

std::expected<std::unique_ptr<MessageRenderer>, FaceError> MessageRenderer::create(SharedClockWindow window,
                                                                                   MessageText text) {
    // Read before the next line moves the window into the presenter.
    const WindowSize size = window->inner_size();
    auto presenter = window_surface_presenter(std::move(window));
    if (!presenter) {
        return std::unexpected(FaceError::failed(fmt::format("Failed to create the drawing surface: {}", presenter.error())));
    }
    return with_presenter(std::move(*presenter), text, size);
}

std::unique_ptr<MessageRenderer> MessageRenderer::with_presenter(std::unique_ptr<SoftwarePresenter> presenter,
                                                                 MessageText text, WindowSize size) {
    std::unique_ptr<MessageRenderer> renderer(new MessageRenderer(std::move(presenter), text));
    // Paints the first picture, so that render has something to show. With a zero size nothing is
    // painted until a later resize.
    renderer->resize(size.width, size.height);
    return renderer;
}

void MessageRenderer::resize(std::uint32_t width, std::uint32_t height) {
    // A zero side keeps the last picture, and an unchanged size saves a full repaint.
    if (width == 0 || height == 0 || WindowSize{width, height} == surface_size_) return;
    if (auto resized = presenter_->resize(width, height); !resized) {
        logger.warn("Could not resize the message surface: {}", resized.error());
        return;
    }
    // Stored only once the presenter has accepted the size, so a refused size is tried again at
    // the next call.
    surface_size_ = {width, height};

    auto pixmap = raster::Pixmap::create(width, height);
    if (!pixmap) {
        // The old pixels no longer fit the presenter's new size; an empty buffer makes render do
        // nothing.
        pixels_.clear();
        return;
    }
    pixmap->fill(0, 0, 0, 255);
    const MessageLayout layout = message_layout(width, height);
    draw_logo(*pixmap, layout);
    draw_texts(*pixmap, layout, width, height, text_);

    // The picture is opaque: the alpha byte is dropped.
    const auto data = pixmap->data();
    std::vector<std::uint32_t> pixels(data.size() / 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Packs red, green and blue as 0x00RRGGBB: the bytes 18, 52, 86 become 0x00123456. This is
        // the order the window presenter converts from.
        pixels[i] = (std::uint32_t{data[4 * i]} << 16) | (std::uint32_t{data[4 * i + 1]} << 8) | data[4 * i + 2];
    }
    pixels_ = std::move(pixels);
}

void MessageRenderer::render(const TimeOfDay&) {
    if (pixels_.empty()) return;
    if (auto shown = presenter_->present(pixels_); !shown) {
        logger.warn("Could not show the message: {}", shown.error());
    }
}

}  // namespace horavelle_core::renderer::message
