#pragma once
// A key's file on disk: read safely whatever sits at its path, changed by one writer at
// a time, replaced atomically, never written over when it could not be read, and no
// leftovers of cut-off saves.

#include "horavelle_platform/registry.hpp"

#include <sys/types.h>
#include <unistd.h>

#include <ctime>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace horavelle_platform::registry {

// A Windows error code for an errno, with the system's words naming `what`.
OsError from_errno(int error, std::string_view what);

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// What tells one version of a file from another without reading it.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    friend bool operator==(const FileIdentity& a, const FileIdentity& b);
};

// One version of a file, held open: while it is, its inode number cannot be given to
// another file, so a file found under the same number later is this very one.
struct FileVersion {
    FileIdentity identity;
    Descriptor held;
};

struct FileText {
    std::string text;
    FileVersion version;
};

// The identity of the file at `file`, links followed; an errno on failure.
std::expected<FileIdentity, int> identity_of(const std::filesystem::path& file);

// Reads the file at `file` through any links. Only a regular file of at most 4 MiB is
// read; anything else (a FIFO, a device, a folder) gives ERROR_BADDB without ever
// blocking on it or reading from a device.
std::expected<FileText, OsError> read_settings_file(const std::filesystem::path& file);

// The file that a write to `file` must replace: `file` itself, or where its chain of
// symbolic links ends (which need not exist yet). Errors name `file`.
std::expected<std::filesystem::path, OsError> link_target(const std::filesystem::path& file);

// An exclusive lock on changes to `target`, held until it is destroyed: a change reads,
// changes and replaces the file with no other change in between, from this process or
// any other. The lock is a file beside the target (target.lock), there only while a
// change holds it.
class ChangeLock {
public:
    ChangeLock(ChangeLock&&) = default;
    ChangeLock& operator=(ChangeLock&&) = delete;
    ~ChangeLock();

private:
    friend std::expected<ChangeLock, OsError> lock_changes(const std::filesystem::path& shown,
                                                           const std::filesystem::path& target);
    ChangeLock(Descriptor fd, std::filesystem::path path) : fd_(std::move(fd)), path_(std::move(path)) {}
    Descriptor fd_;
    std::filesystem::path path_;
};

// Waits until no other change of `target` runs and takes the lock. Errors name `shown`,
// but for a lock path that holds what can never serve as the lock (anything but a
// regular file, or a file this user cannot open): that error names the lock path and
// says to remove it, and nothing there is followed or changed.
std::expected<ChangeLock, OsError> lock_changes(const std::filesystem::path& shown,
                                                const std::filesystem::path& target);

// Replaces `target` with `text` atomically: a temporary file in the target's folder,
// written, synced and renamed over it. A text larger than a settings file may be is
// refused (ERROR_FILE_TOO_LARGE), since it could never be read back. Errors name `shown`
// (the settings file the user knows) rather than the temporary. Gives the new version.
std::expected<FileVersion, OsError> replace_file(const std::filesystem::path& shown,
                                                 const std::filesystem::path& target, std::string_view text);

// Keeps a copy of the regular file `target` as the first free name of target.bad,
// target.bad.1, target.bad.2, ... while the file itself stays where it is, so that
// nothing is lost until its replacement is in place. Gives the copy's name.
std::expected<std::filesystem::path, OsError> copy_aside(const std::filesystem::path& shown,
                                                         const std::filesystem::path& target);

// Renames `target` to the first free name of target.bad, target.bad.1, target.bad.2, ...
// so that every earlier copy is kept. Gives the new name. For what is not a regular file,
// which no rename may replace or which holds no settings.
std::expected<std::filesystem::path, OsError> move_aside(const std::filesystem::path& shown,
                                                         const std::filesystem::path& target);

// Removes the temporaries of `target` that saves cut off by a crash or a kill left
// behind; a temporary whose writer still runs is left alone.
void remove_stale_temporaries(const std::filesystem::path& target);

}  // namespace horavelle_platform::registry
