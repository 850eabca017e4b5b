#pragma once
// Test helper: the name of an X display that no server serves, for the tests
// of what happens when the display named cannot be reached. Checked rather
// than assumed, since any number may have a server on some machine: the
// display has no socket and no lock file, and nothing answers on its socket.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>

namespace horavelle_test {

namespace detail {

// Whether something accepts a connection on the local socket `path`; with
// `abstract`, in the abstract namespace, where X servers on Linux listen too.
inline bool answers(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (path.size() + offset >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() +
                                               (abstract ? 0 : 1));
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    ::close(fd);
    return connected;
}

}  // namespace detail

// ":<number>" for a display that no server serves, or empty when none of a
// thousand numbers is free.
inline std::string unused_x_display() {
    // Far above the numbers that servers take for themselves, counting from 0.
    for (int number = 4242; number < 5242; ++number) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        std::error_code ignored;
        if (std::filesystem::exists(socket, ignored) ||
            std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock", ignored)) {
            continue;
        }
        if (detail::answers(socket, true) || detail::answers(socket, false)) continue;
        return ":" + std::to_string(number);
    }
    return {};
}

}  // namespace horavelle_test
