// The helpers of app_window_support.hpp (in a *_test.cpp so that the test
// program builds it).

#include "app_window_support.hpp"

#include "builtin_face/builtin_face.hpp"

#include <SDL.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace horavelle_app_window_test {

App builtin_app() {
    namespace builtin = horavelle_windows::builtin_face;
    auto app = App::from_svg(std::string(builtin::BUILTIN_FACE_SVG), 1000);
    app->set_settings(horavelle_core::settings::fill_setting_defaults({}, builtin::BUILTIN_FACE_OPTIONS));
    return std::move(*app);
}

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

void request_close(const App& app) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = SDL_GetWindowID(*app.window()->sdl_window());
    SDL_PushEvent(&event);
}

std::unique_ptr<Xvfb> Xvfb::start() {
    int fds[2];
    if (pipe(fds) != 0) return nullptr;
    const pid_t pid = fork();
    if (pid < 0) return nullptr;
    if (pid == 0) {
        close(fds[0]);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    auto server = std::unique_ptr<Xvfb>(new Xvfb());
    server->pid_ = pid;
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return nullptr;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    return server;
}

Xvfb::~Xvfb() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

std::vector<std::uint32_t> screenshot(::Display* display, ::Window window, std::uint32_t width,
                                      std::uint32_t height) {
    std::vector<std::uint32_t> pixels;
    XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    pixels.reserve(std::size_t{width} * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, static_cast<int>(x), static_cast<int>(y))) &
                             0xFFFFFF);
        }
    }
    XDestroyImage(image);
    return pixels;
}

void save_png(const std::vector<std::uint32_t>& pixels, std::uint32_t width, std::uint32_t height,
              std::string_view name) {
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
    return "leak:libSDL2-2.0.so\nleak:libdbus-1.so\nleak:libfontconfig.so\n";
}
