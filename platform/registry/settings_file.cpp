// Reading, replacing and keeping aside key files, safe against whatever a user's
// folder holds at their paths and against saves cut off at any point.
#include "settings_file.hpp"

#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>

namespace horavelle_platform::registry {

namespace {

// A key file larger than this is not a settings file.
constexpr std::size_t max_file_size = 4 * 1024 * 1024;

// Every chain of links longer than this is taken for a loop, as the kernel does.
constexpr int max_link_hops = 40;

// Copies kept aside beyond this many are not made: the save fails instead.
constexpr int max_copies_aside = 100000;

constexpr std::string_view temporary_infix = ".tmp";

FileIdentity identity_from(const struct stat& info) {
    return FileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

OsError not_a_settings_file(const std::filesystem::path& file) {
    return OsError{ERROR_BADDB, fmt::format("{}: not a settings file", file.string())};
}

// How a failure of the file `shown` reads; a linked file also names where it leads.
std::string failure_text(const std::filesystem::path& shown, const std::filesystem::path& target,
                         std::string_view reason) {
    if (shown == target) return fmt::format("{}: {}", shown.string(), reason);
    return fmt::format("{} (link to {}): {}", shown.string(), target.string(), reason);
}

OsError failure(const std::filesystem::path& shown, const std::filesystem::path& target, int error) {
    OsError e = from_errno(error, "");
    e.detail = failure_text(shown, target, std::strerror(error));
    return e;
}

std::expected<void, int> write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(errno);
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

// A temporary's name: the target's name, ".tmp", the writer's process id, and a
// number that keeps the threads of one process apart.
std::string temporary_name(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    return fmt::format("{}{}{}-{}", target.filename().string(), temporary_infix, ::getpid(), counter++);
}

// A temporary that nobody can see: it gets a name only once it is written and synced,
// and is renamed over the target right after, so a cut-off save leaves at most that one
// name, which the next save removes. Falls back to a named file where the file system
// cannot make unnamed ones. Either way the writer holds a lock on it until it is done,
// which tells the clean-up that its writer is still alive.
struct Temporary {
    Descriptor fd{-1};
    std::filesystem::path named;  // empty while it has no name
};

std::expected<void, int> give_name(Temporary& temporary, const std::filesystem::path& folder,
                                   const std::filesystem::path& target) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path name = folder / temporary_name(target);
        std::string proc = fmt::format("/proc/self/fd/{}", temporary.fd.get());
        if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temporary.named = std::move(name);
            return {};
        }
        if (errno != EEXIST) return std::unexpected(errno);
    }
    return std::unexpected(EEXIST);
}

std::expected<Temporary, int> make_named_temporary(const std::filesystem::path& folder,
                                                   const std::filesystem::path& target) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path name = folder / temporary_name(target);
        Temporary temporary{Descriptor(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600)),
                            name};
        if (!temporary.fd) {
            if (errno == EEXIST) continue;
            return std::unexpected(errno);
        }
        if (::flock(temporary.fd.get(), LOCK_EX) != 0) return std::unexpected(errno);
        // Between its creation and the lock, a clean-up may have taken it for a dead
        // writer's: then it is gone and another name is tried.
        struct stat by_name {}, by_fd {};
        if (::lstat(name.c_str(), &by_name) == 0 && ::fstat(temporary.fd.get(), &by_fd) == 0 &&
            by_name.st_dev == by_fd.st_dev && by_name.st_ino == by_fd.st_ino) {
            return temporary;
        }
    }
    return std::unexpected(EEXIST);
}

std::expected<Temporary, int> make_temporary(const std::filesystem::path& folder, const std::filesystem::path& target) {
    Temporary temporary{Descriptor(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)), {}};
    if (temporary.fd && ::flock(temporary.fd.get(), LOCK_EX) == 0) return temporary;
    if (temporary.fd) return std::unexpected(errno);
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return std::unexpected(errno);
    return make_named_temporary(folder, target);
}

// The process id in a temporary's name ("<target>.tmp<pid>" or "<target>.tmp<pid>-<n>"),
// or 0 for any other name.
pid_t temporary_owner(std::string_view entry, std::string_view target_name) {
    if (!entry.starts_with(target_name)) return 0;
    entry.remove_prefix(target_name.size());
    if (!entry.starts_with(temporary_infix)) return 0;
    entry.remove_prefix(temporary_infix.size());
    pid_t pid = 0;
    auto [end, ec] = std::from_chars(entry.data(), entry.data() + entry.size(), pid);
    if (ec != std::errc{} || pid <= 0) return 0;
    std::string_view rest(end, static_cast<std::size_t>(entry.data() + entry.size() - end));
    if (rest.empty()) return pid;
    if (!rest.starts_with('-') || rest.size() == 1) return 0;
    for (char c : rest.substr(1)) {
        if (c < '0' || c > '9') return 0;
    }
    return pid;
}

bool process_alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// The n-th name for a copy kept aside: target.bad, target.bad.1, target.bad.2, ...
std::filesystem::path aside_name(const std::filesystem::path& target, int n) {
    std::filesystem::path aside = target;
    aside += n == 0 ? std::string(".bad") : fmt::format(".bad.{}", n);
    return aside;
}

// What a file of this type is called in a message.
std::string_view file_kind(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

// A lock path that no change can ever lock through blocks every save until someone
// removes what stands there, so the error names it, not the settings file, which is fine.
OsError lock_file_in_the_way(const std::filesystem::path& lock, std::string_view reason) {
    return OsError{ERROR_ACCESS_DENIED,
                   fmt::format("'{}': {}; remove it so that settings can be saved", lock.string(), reason)};
}

OsError not_a_lock_file(const std::filesystem::path& lock, mode_t mode) {
    return lock_file_in_the_way(lock, fmt::format("{}, not a lock file", file_kind(mode)));
}

// The error of a change whose lock path holds what cannot serve as its lock: anything
// but a regular file, or one that opening failed on with `error` for want of the right
// to. None when the path is free or holds a lock file that can be used, and when
// `error` lies elsewhere (a folder that is missing or read-only).
std::optional<OsError> unusable_lock(const std::filesystem::path& lock, int error) {
    struct stat info {};
    if (::lstat(lock.c_str(), &info) != 0) return std::nullopt;
    if (!S_ISREG(info.st_mode)) return not_a_lock_file(lock, info.st_mode);
    if (error == EACCES || error == EPERM) return lock_file_in_the_way(lock, std::strerror(error));
    return std::nullopt;
}

// Copies the regular file `from` to the new file `to` (never over an existing one),
// with its mode, synced; what was written is removed when the copy fails.
std::expected<void, int> copy_bytes(const std::filesystem::path& from, const std::filesystem::path& to) {
    Descriptor in(::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (!in || ::fstat(in.get(), &info) != 0) return std::unexpected(errno);
    if (!S_ISREG(info.st_mode)) return std::unexpected(EINVAL);
    Descriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, info.st_mode & 07777));
    if (!out) return std::unexpected(errno);
    auto fail = [&](int error) {
        ::unlink(to.c_str());
        return std::unexpected(error);
    };
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errno);
        if (n == 0) break;
        if (auto written = write_all(out.get(), std::string_view(buffer, static_cast<std::size_t>(n))); !written) {
            return fail(written.error());
        }
    }
    if (::fsync(out.get()) != 0) return fail(errno);
    return {};
}

}  // namespace

bool operator==(const FileIdentity& a, const FileIdentity& b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec &&
           a.changed.tv_sec == b.changed.tv_sec && a.changed.tv_nsec == b.changed.tv_nsec;
}

OsError from_errno(int error, std::string_view what) {
    std::uint32_t code = ERROR_IO_DEVICE;
    switch (error) {
        case ENOENT: code = ERROR_FILE_NOT_FOUND; break;
        case ENOTDIR: code = ERROR_PATH_NOT_FOUND; break;
        case EACCES:
        case EPERM: code = ERROR_ACCESS_DENIED; break;
        case EROFS: code = ERROR_WRITE_PROTECT; break;
        case ENOSPC:
        case EDQUOT: code = ERROR_DISK_FULL; break;
        case ENAMETOOLONG: code = ERROR_INVALID_NAME; break;
        default: break;
    }
    return OsError{code, fmt::format("{}: {}", what, std::strerror(error))};
}

std::expected<FileIdentity, int> identity_of(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::unexpected(errno);
    return identity_from(info);
}

std::expected<FileText, OsError> read_settings_file(const std::filesystem::path& file) {
    // Look before opening, so that nothing but a regular file is ever opened: opening a
    // FIFO waits for a writer, and opening a device can act on it.
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::unexpected(from_errno(errno, file.string()));
    if (!S_ISREG(info.st_mode) || static_cast<std::size_t>(info.st_size) > max_file_size) {
        return std::unexpected(not_a_settings_file(file));
    }
    // The path may have been swapped since: open without waiting and look again.
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) return std::unexpected(from_errno(errno, file.string()));
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::size_t>(info.st_size) > max_file_size) {
        return std::unexpected(not_a_settings_file(file));
    }
    FileText result{{}, {identity_from(info), Descriptor()}};
    result.text.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(from_errno(errno, file.string()));
        if (n == 0) break;
        result.text.append(buffer, static_cast<std::size_t>(n));
        // A file still growing while it is read is capped all the same.
        if (result.text.size() > max_file_size) return std::unexpected(not_a_settings_file(file));
    }
    result.version.held = std::move(fd);
    return result;
}

std::expected<std::filesystem::path, OsError> link_target(const std::filesystem::path& file) {
    std::filesystem::path current = file;
    for (int hop = 0; hop <= max_link_hops; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) {
            // A link into nothing yet: the save makes the file it names.
            if (errno == ENOENT) return current;
            return std::unexpected(failure(file, current, errno));
        }
        if (!S_ISLNK(info.st_mode)) return current;
        char buffer[4096];
        ssize_t n = ::readlink(current.c_str(), buffer, sizeof buffer);
        if (n < 0) return std::unexpected(failure(file, current, errno));
        if (static_cast<std::size_t>(n) >= sizeof buffer) return std::unexpected(failure(file, current, ENAMETOOLONG));
        std::filesystem::path next(std::string(buffer, static_cast<std::size_t>(n)));
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return std::unexpected(failure(file, file, ELOOP));
}

ChangeLock::~ChangeLock() {
    // Removed while still held: a process that opened it meanwhile finds, once it holds
    // it, that the name no longer leads to it, and takes the lock anew.
    if (fd_) ::unlink(path_.c_str());
}

std::expected<ChangeLock, OsError> lock_changes(const std::filesystem::path& shown,
                                                const std::filesystem::path& target) {
    std::filesystem::path path = target;
    path += ".lock";
    for (;;) {
        // Only a regular file is opened: opening a FIFO can wait and opening a device
        // can act on it, and a link is never followed, so what it leads to is left alone.
        if (auto unusable = unusable_lock(path, 0)) return std::unexpected(std::move(*unusable));
        // Read access is enough for a lock, so an existing lock file also opens where
        // the folder has become read-only; the change then fails on the file itself.
        Descriptor fd(::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
        if (!fd) {
            const int error = errno;
            if (auto unusable = unusable_lock(path, error)) return std::unexpected(std::move(*unusable));
            return std::unexpected(failure(shown, target, error));
        }
        int locked = 0;
        do {
            locked = ::flock(fd.get(), LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) return std::unexpected(failure(shown, target, errno));
        struct stat by_fd {}, by_name {};
        if (::fstat(fd.get(), &by_fd) != 0) return std::unexpected(failure(shown, target, errno));
        // Swapped for something else since it was looked at.
        if (!S_ISREG(by_fd.st_mode)) return std::unexpected(not_a_lock_file(path, by_fd.st_mode));
        // The holder before us may have removed it on release: then lock the one there now.
        if (::lstat(path.c_str(), &by_name) == 0 && by_name.st_dev == by_fd.st_dev && by_name.st_ino == by_fd.st_ino) {
            return ChangeLock(std::move(fd), std::move(path));
        }
    }
}

std::expected<FileVersion, OsError> replace_file(const std::filesystem::path& shown,
                                                 const std::filesystem::path& target, std::string_view text) {
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    auto fail = [&](int error) { return std::unexpected(failure(shown, target, error)); };

    // What is written must read back: a save that would not is refused, the old file kept.
    if (text.size() > max_file_size) {
        return std::unexpected(OsError{
            ERROR_FILE_TOO_LARGE,
            failure_text(shown, target,
                         fmt::format("the settings would take {} bytes, more than the {} bytes a settings file may hold",
                                     text.size(), max_file_size))});
    }

    // A file the user made read-only is not replaced behind their back (a rename would).
    struct stat existing {};
    bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return fail(errno);

    auto temporary = make_temporary(folder, target);
    if (!temporary) return fail(temporary.error());
    auto remove_named = [&] {
        if (!temporary->named.empty()) ::unlink(temporary->named.c_str());
    };
    if (exists) ::fchmod(temporary->fd.get(), existing.st_mode & 07777);
    if (auto written = write_all(temporary->fd.get(), text); !written) {
        remove_named();
        return fail(written.error());
    }
    if (::fsync(temporary->fd.get()) != 0) {
        int error = errno;
        remove_named();
        return fail(error);
    }
    if (temporary->named.empty()) {
        if (auto named = give_name(*temporary, folder, target); !named) {
            // Without /proc an unnamed file cannot be linked: write a named one instead.
            if (named.error() != ENOENT) return fail(named.error());
            auto fallback = make_named_temporary(folder, target);
            if (!fallback) return fail(fallback.error());
            temporary = std::move(fallback);
            if (exists) ::fchmod(temporary->fd.get(), existing.st_mode & 07777);
            if (auto again = write_all(temporary->fd.get(), text); !again || ::fsync(temporary->fd.get()) != 0) {
                int error = again ? errno : again.error();
                remove_named();
                return fail(error);
            }
        }
    }
    if (::rename(temporary->named.c_str(), target.c_str()) != 0) {
        int error = errno;
        remove_named();
        return fail(error);
    }
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) ::fsync(dir.get());
    // The rename changed the inode's change time; take the identity it has now.
    struct stat info {};
    if (::fstat(temporary->fd.get(), &info) != 0) return fail(errno);
    return FileVersion{identity_from(info), std::move(temporary->fd)};
}

std::expected<std::filesystem::path, OsError> copy_aside(const std::filesystem::path& shown,
                                                         const std::filesystem::path& target) {
    for (int n = 0; n < max_copies_aside; ++n) {
        std::filesystem::path aside = aside_name(target, n);
        // A second name for the same file costs no space, so it works on a full disk too.
        if (::link(target.c_str(), aside.c_str()) == 0) return aside;
        if (errno == EEXIST) continue;
        if (errno != EPERM && errno != EMLINK && errno != EOPNOTSUPP && errno != EXDEV) {
            return std::unexpected(failure(shown, target, errno));
        }
        // Where the file system has no hard links, or forbids one to a file of another
        // owner, the bytes are copied instead.
        auto copied = copy_bytes(target, aside);
        if (copied) return aside;
        if (copied.error() == EEXIST) continue;
        return std::unexpected(failure(shown, target, copied.error()));
    }
    return std::unexpected(failure(shown, target, EEXIST));
}

std::expected<std::filesystem::path, OsError> move_aside(const std::filesystem::path& shown,
                                                         const std::filesystem::path& target) {
    for (int n = 0; n < max_copies_aside; ++n) {
        std::filesystem::path aside = aside_name(target, n);
        // Never rename over an earlier copy: each one may be all that is left of a file.
        if (::renameat2(AT_FDCWD, target.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) return std::unexpected(failure(shown, target, errno));
        // A file system without RENAME_NOREPLACE: a hard link fails just as safely on a taken name.
        if (::link(target.c_str(), aside.c_str()) == 0) {
            if (::unlink(target.c_str()) != 0) return std::unexpected(failure(shown, target, errno));
            return aside;
        }
        if (errno != EEXIST) return std::unexpected(failure(shown, target, errno));
    }
    return std::unexpected(failure(shown, target, EEXIST));
}

void remove_stale_temporaries(const std::filesystem::path& target) {
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    const std::string target_name = target.filename().string();
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return;
    int listing_fd = ::dup(dir.get());
    if (listing_fd < 0) return;
    DIR* listing = ::fdopendir(listing_fd);
    if (listing == nullptr) {
        ::close(listing_fd);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        std::string_view name = entry->d_name;
        pid_t owner = temporary_owner(name, target_name);
        if (owner == 0 || process_alive(owner)) continue;
        Descriptor fd(::openat(dir.get(), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat by_fd {}, by_name {};
        if (!fd || ::fstat(fd.get(), &by_fd) != 0 || !S_ISREG(by_fd.st_mode)) continue;
        // A writer holds its temporary locked until it is done with it.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
        if (::fstatat(dir.get(), entry->d_name, &by_name, AT_SYMLINK_NOFOLLOW) != 0 || by_name.st_dev != by_fd.st_dev ||
            by_name.st_ino != by_fd.st_ino) {
            continue;
        }
        ::unlinkat(dir.get(), entry->d_name, 0);
    }
    ::closedir(listing);
}

}  // namespace horavelle_platform::registry
