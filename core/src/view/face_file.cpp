#include "horavelle_core/view/face_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <cstring>

#include <fmt/format.h>

namespace horavelle_core::view {

namespace {

std::string system_text(int error) { return fmt::format("{} (os error {})", std::strerror(error), error); }

// Closes the descriptor when it goes out of scope.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        std::size_t length = 0;
        // The range of the second byte narrows for the first byte values whose
        // sequences would be overlong, surrogates or above U+10FFFF.
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (static_cast<std::size_t>(end - p) < length) return false;
        if (p[1] < low || p[1] > high) return false;
        for (std::size_t i = 2; i < length; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF) return false;
        }
        p += length;
    }
    return true;
}

std::expected<std::string, std::string> read_face_file(std::string_view path) {
    const std::string name(path);
    if (name.find('\0') != std::string::npos) {
        return std::unexpected(std::string("file name contains an unexpected NUL byte"));
    }
    // Non-blocking, so that opening a FIFO without a writer does not hang; the
    // regular-file check below refuses it anyway.
    Descriptor file{::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (file.fd < 0) return std::unexpected(system_text(errno));

    struct stat status{};
    if (::fstat(file.fd, &status) != 0) return std::unexpected(system_text(errno));
    if (!S_ISREG(status.st_mode)) return std::unexpected(std::string("not a regular file"));
    if (status.st_size < 0 || static_cast<std::uint64_t>(status.st_size) > MAX_FACE_FILE_BYTES) {
        return std::unexpected(std::string("file is larger than 64 MiB"));
    }

    // The file may grow while it is read: never read more than the limit.
    std::string text;
    text.resize(static_cast<std::size_t>(status.st_size));
    std::size_t filled = 0;
    char probe = 0;
    for (;;) {
        if (filled == text.size()) {
            // At the size seen at opening: one more byte tells whether it grew.
            const ssize_t n = ::read(file.fd, &probe, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return std::unexpected(system_text(errno));
            if (n == 0) break;
            if (text.size() >= MAX_FACE_FILE_BYTES) {
                return std::unexpected(std::string("file is larger than 64 MiB"));
            }
            text.push_back(probe);
            ++filled;
            text.resize(std::min(MAX_FACE_FILE_BYTES, text.size() * 2));
            continue;
        }
        const ssize_t n = ::read(file.fd, text.data() + filled, text.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(system_text(errno));
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    text.resize(filled);

    if (!is_valid_utf8(text)) return std::unexpected(std::string("stream did not contain valid UTF-8"));
    return text;
}

}  // namespace horavelle_core::view
