#pragma once
// The face shown instead of the clock when no usable GPU exists: a logo above
// a title and a few lines of text on black, drawn in software.
//
// The message is rasterised when the renderer is made and on every resize into
// a buffer of 0x00RRGGBB pixels; every render only copies that buffer to the
// window through a software presenter (the SDL window surface). Event-loop
// thread only.

#include "horavelle_core/renderer/face.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace horavelle_core::renderer::message {

// The message, fixed for the renderer's life; the texts live in static data.
struct MessageText {
    std::string_view title;
    std::span<const std::string_view> lines;
};

// Shows whole frames of 0x00RRGGBB pixels in a window.
class SoftwarePresenter {
public:
    virtual ~SoftwarePresenter() = default;
    // Frames from now on are width x height. Fails with the presenter's text
    // ("Surface size {}x{} out of range for backend." for a side above 2^31 - 1).
    virtual std::expected<void, std::string> resize(std::uint32_t width, std::uint32_t height) = 0;
    // Shows one frame of the size last given; rows from the top.
    virtual std::expected<void, std::string> present(std::span<const std::uint32_t> pixels) = 0;
};

// The presenter over the SDL window surface of `window`, or the SDL error.
std::expected<std::unique_ptr<SoftwarePresenter>, std::string> window_surface_presenter(SharedClockWindow window);

// The embedded logo: a 512 x 512 RGBA PNG.
extern const std::string_view LOGO_PNG;

class MessageRenderer final : public ClockFace {
public:
    // Makes the presenter for the window ("Failed to create the drawing
    // surface: {}" as a Failed error) and draws the message at the window's size.
    static std::expected<std::unique_ptr<MessageRenderer>, FaceError> create(SharedClockWindow window,
                                                                             MessageText text);
    // The same over a presenter of the caller's, drawn at `size`.
    static std::unique_ptr<MessageRenderer> with_presenter(std::unique_ptr<SoftwarePresenter> presenter,
                                                           MessageText text, WindowSize size);

    void render(const TimeOfDay& time) override;
    void resize(std::uint32_t width, std::uint32_t height) override;
    std::optional<Instant> next_wake_up() const override { return std::nullopt; }

    // The last drawn picture (empty before a size could be drawn).
    std::span<const std::uint32_t> pixels() const { return pixels_; }
    WindowSize surface_size() const { return surface_size_; }

private:
    MessageRenderer(std::unique_ptr<SoftwarePresenter> presenter, MessageText text);

    std::vector<std::uint32_t> pixels_;
    std::unique_ptr<SoftwarePresenter> presenter_;
    MessageText text_;
    WindowSize surface_size_{};
};

}  // namespace horavelle_core::renderer::message
