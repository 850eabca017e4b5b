// The helpers of app_window_support.hpp (in a *_test.cpp so that the test
// program builds it).

#include "app_window_support.hpp"

#include "builtin_face/builtin_face.hpp"

#include <SDL.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <fmt/format.h>

namespace horavelle_app_window_test {

// The 1000 is the update interval in milliseconds. The settings start from an empty map, so
// fill_setting_defaults supplies each value from the face's option table.
App builtin_app() {
    namespace builtin = horavelle_windows::builtin_face;
    auto app = App::from_svg(std::string(builtin::BUILTIN_FACE_SVG), 1000);
    app->set_settings(horavelle_core::settings::fill_setting_defaults({}, builtin::BUILTIN_FACE_OPTIONS));
    return std::move(*app);
}

// Compares against each captured message in turn and stops at the first match. With prefix set, an
// empty text matches the first message there is.
bool logged(const horavelle_test::LogCapture& capture, std::string_view text, bool prefix) {
    for (const auto& message : capture.texts()) {
        if (prefix ? message.starts_with(text) : message == text) return true;
    }
    return false;
}

int count_logged(const horavelle_test::LogCapture& capture, std::string_view prefix) {
    int count = 0;
    for (const auto& message : capture.texts()) count += message.starts_with(prefix) ? 1 : 0;
    return count;
}

// The event goes into SDL's queue and is handled when the loop next reads it, not inside this
// call. The window must exist by then, since its SDL id addresses the event.
void request_close(const App& app) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = SDL_GetWindowID(*app.window()->sdl_window());
    SDL_PushEvent(&event);
}

// Pixels are stored row by row, so (x, y) is at y * width + x. When XGetImage gives no image the
// result is empty, which callers can tell by its size.
std::vector<std::uint32_t> screenshot(::Display* display, ::Window window, std::uint32_t width,
                                      std::uint32_t height) {
    std::vector<std::uint32_t> pixels;
    XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    pixels.reserve(std::size_t{width} * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // XGetPixel returns an unsigned long; the mask drops whatever lies above the 24 colour
            // bits, so black compares equal to 0.
            pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, static_cast<int>(x), static_cast<int>(y))) &
                             0xFFFFFF);
        }
    }
    XDestroyImage(image);
    return pixels;
}

void save_png(const std::vector<std::uint32_t>& pixels, std::uint32_t width, std::uint32_t height,
              std::string_view name) {
    // Cairo wants a writable buffer and does not take it over, so the copy must outlive the
    // surface. The stride of width * 4 bytes matches the vector's packed rows.
    std::vector<std::uint32_t> copy = pixels;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(copy.data()), CAIRO_FORMAT_RGB24, static_cast<int>(width),
        static_cast<int>(height), static_cast<int>(width * 4));
    cairo_surface_write_to_png(surface, fmt::format("{}/{}.png", HORAVELLE_TEST_OUTPUT, name).c_str());
    cairo_surface_destroy(surface);
}

}  // namespace horavelle_app_window_test

// SDL's drivers keep a few blocks for the whole process (Mesa's EGL and GLX,
// D-Bus, fontconfig's cache).
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this function up by its plain C name; each line drops leaks whose stack
    // passes through a matching library.
    return "leak:libSDL2-2.0.so\nleak:libdbus-1.so\nleak:libfontconfig.so\n";
}
