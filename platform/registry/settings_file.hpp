#pragma once
// A key's file on disk: read safely whatever sits at its path, replaced atomically,
// never written over when it could not be read, and no leftovers of cut-off saves.

#include "horavelle_platform/registry.hpp"

#include <sys/types.h>

#include <ctime>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace horavelle_platform::registry {

// A Windows error code for an errno, with the system's words naming `what`.
OsError from_errno(int error, std::string_view what);

// What tells one version of a file from another without reading it.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    friend bool operator==(const FileIdentity& a, const FileIdentity& b);
};

struct FileText {
    std::string text;
    FileIdentity identity;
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

// Replaces `target` with `text` atomically: a temporary file in the target's folder,
// written, synced and renamed over it. Errors name `shown` (the settings file the user
// knows) rather than the temporary. Gives the new file's identity.
std::expected<FileIdentity, OsError> replace_file(const std::filesystem::path& shown,
                                                  const std::filesystem::path& target, std::string_view text);

// Renames `target` to the first free name of target.bad, target.bad.1, target.bad.2, ...
// so that every earlier copy is kept. Gives the new name.
std::expected<std::filesystem::path, OsError> move_aside(const std::filesystem::path& shown,
                                                         const std::filesystem::path& target);

// Removes the temporaries of `target` that saves cut off by a crash or a kill left
// behind; a temporary whose writer still runs is left alone.
void remove_stale_temporaries(const std::filesystem::path& target);

}  // namespace horavelle_platform::registry
