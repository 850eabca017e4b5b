/*
 * Writes log bytes straight to a file descriptor, which is either the borrowed standard error
 * stream or a log file opened and owned here.
 */
#include "logger/output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace horavelle_windows::logger {

FdOutput::FdOutput(int fd, bool owned) : fd_(fd), owned_(owned) {}

FdOutput::~FdOutput() {
    // Standard error is not owned and stays open for the rest of the process.
    if (owned_) ::close(fd_);
}

void FdOutput::write(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // After 60 of 100 bytes the loop goes on with the remaining 40.
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

bool FdOutput::is_terminal() const { return ::isatty(fd_) == 1; }

std::unique_ptr<Output> standard_error() { return std::make_unique<FdOutput>(STDERR_FILENO, false); }

std::expected<std::unique_ptr<Output>, std::string> open_log_file(const std::string& path) {
    // O_CLOEXEC keeps the descriptor from leaking into programs the process starts.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return std::unexpected(std::generic_category().message(errno));
    }
    return std::make_unique<FdOutput>(fd, true);
}

}  // namespace horavelle_windows::logger
