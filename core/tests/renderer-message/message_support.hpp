#pragma once
// Test helpers: a presenter that keeps what it is given, and 0RGB frames as PNG files.

#include "horavelle_core/renderer/message.hpp"

#include <cairo.h>
#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/log_capture.hpp"

namespace horavelle_message_test {

// What the message renderer itself logged (the font database logs on its own).
inline std::vector<horavelle_test::LoggedMessage> own_messages(const horavelle_test::LogCapture& capture) {
    std::vector<horavelle_test::LoggedMessage> own;
    for (auto& m : capture.messages()) {
        if (m.target == "horavelle_core::renderer::message") own.push_back(m);
    }
    return own;
}

namespace message = horavelle_core::renderer::message;

struct PresenterLog {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;  // every accepted size
    std::vector<std::vector<std::uint32_t>> frames;              // every presented frame
    std::optional<std::string> refuse_resize;                    // the error resize gives
    std::optional<std::string> refuse_present;                   // the error present gives
};

class FakePresenter final : public message::SoftwarePresenter {
public:
    explicit FakePresenter(PresenterLog& log) : log_(log) {}
    std::expected<void, std::string> resize(std::uint32_t width, std::uint32_t height) override {
        if (log_.refuse_resize) return std::unexpected(*log_.refuse_resize);
        log_.sizes.emplace_back(width, height);
        return {};
    }
    std::expected<void, std::string> present(std::span<const std::uint32_t> pixels) override {
        if (log_.refuse_present) return std::unexpected(*log_.refuse_present);
        log_.frames.emplace_back(pixels.begin(), pixels.end());
        return {};
    }

private:
    PresenterLog& log_;
};

// 0x00RRGGBB pixels are cairo's RGB24 layout: writes them as a PNG for a look.
inline void save_0rgb_png(std::span<const std::uint32_t> pixels, std::uint32_t width, std::uint32_t height,
                          std::string_view name) {
    std::vector<std::uint32_t> copy(pixels.begin(), pixels.end());
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(copy.data()), CAIRO_FORMAT_RGB24,
                                            static_cast<int>(width), static_cast<int>(height),
                                            static_cast<int>(width * 4));
    cairo_surface_write_to_png(surface, fmt::format("{}/{}.png", HORAVELLE_TEST_OUTPUT, name).c_str());
    cairo_surface_destroy(surface);
}

// The box around the pixels that are not black: left, top, right, bottom (exclusive).
struct Box {
    std::uint32_t left, top, right, bottom;
};
inline std::optional<Box> lit_box(std::span<const std::uint32_t> pixels, std::uint32_t width, std::uint32_t height,
                                  std::uint32_t from_row = 0, std::uint32_t to_row = UINT32_MAX) {
    std::optional<Box> box;
    for (std::uint32_t y = from_row; y < std::min(height, to_row); ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            if (pixels[std::size_t{y} * width + x] == 0) continue;
            if (!box) box = Box{x, y, x + 1, y + 1};
            box->left = std::min(box->left, x);
            box->top = std::min(box->top, y);
            box->right = std::max(box->right, x + 1);
            box->bottom = std::max(box->bottom, y + 1);
        }
    }
    return box;
}

}  // namespace horavelle_message_test
