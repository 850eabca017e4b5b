#pragma once
// A per-user settings registry kept in files.
//
// Keys live under HKEY_CURRENT_USER\Software\Horavelle; that key is the folder
// $XDG_CONFIG_HOME/horavelle (default ~/.config/horavelle, where ~ is $HOME or, when
// that is unset or relative, the account's home folder). A key below it,
// such as Software\Horavelle\Pellax, is the file Pellax.reg there (deeper keys
// are folders: Software\Horavelle\A\B is A/B.reg). Each file is in the text form
// of registry export files ("Windows Registry Editor Version 5.00"), so every
// value type keeps its raw bytes and people can read and edit the file.
//
// The calls keep the semantics of the registry calls they stand in for: values
// have a type and raw bytes, failures are Windows error codes, a set or delete
// is on disk when it returns (written to a temporary file, synced, renamed), and
// changes that processes make to one key at the same time all take effect: each holds
// the key file's lock (the file's name with ".lock") from its read to its rename.
// Reads take no lock file and never wait for a change that waits for one. Something
// at the lock's path that cannot serve as a lock (a folder, a FIFO, a symbolic link, a
// file this user cannot open) fails every change, with an error that names it, until
// it is removed; it is never followed or written.
// A file is read as UTF-8 (with or without a byte-order mark) or as UTF-16LE with a
// byte-order mark, as regedit writes it; it is always written as UTF-8.
// A settings file may be a symbolic link: it is read through, and a change replaces
// the file the link leads to, in that file's folder, leaving the link in place.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace horavelle_platform::registry {

// Windows error codes that the registry calls give.
enum : std::uint32_t {
    ERROR_SUCCESS = 0,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_PATH_NOT_FOUND = 3,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_DATA = 13,
    ERROR_INVALID_DRIVE = 15,
    ERROR_WRITE_PROTECT = 19,
    ERROR_BAD_NETPATH = 53,
    ERROR_BAD_NET_NAME = 67,
    ERROR_DISK_FULL = 112,
    ERROR_INVALID_NAME = 123,
    ERROR_BAD_FILE_TYPE = 222,
    ERROR_FILE_TOO_LARGE = 223,
    ERROR_MORE_DATA = 234,
    ERROR_IO_DEVICE = 1117,
    ERROR_BADDB = 1009,
};

// Value types, REG_NONE (0) to REG_QWORD (11).
enum : std::uint32_t {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_DWORD_BIG_ENDIAN = 5,
    REG_LINK = 6,
    REG_MULTI_SZ = 7,
    REG_RESOURCE_LIST = 8,
    REG_FULL_RESOURCE_DESCRIPTOR = 9,
    REG_RESOURCE_REQUIREMENTS_LIST = 10,
    REG_QWORD = 11,
};

// Dispositions of create_subkey.
enum : std::uint32_t { REG_CREATED_NEW_KEY = 1, REG_OPENED_EXISTING_KEY = 2 };

// An operating-system error: a Windows error code, optionally with the system's own
// words for what went wrong underneath (the file system's error text).
struct OsError {
    std::uint32_t code = 0;
    std::string detail;

    // "<text> (os error <code>)", where text is `detail` or the code's standard wording.
    std::string message() const;
    friend bool operator==(const OsError& a, const OsError& b) { return a.code == b.code; }
};

// The standard wording of a Windows error code ("Access is denied.").
std::string_view error_text(std::uint32_t code);

// A value's raw bytes and its type.
struct RegistryValue {
    std::vector<std::uint8_t> bytes;
    std::uint32_t vtype = REG_NONE;

    // The text of a REG_SZ, REG_EXPAND_SZ or REG_MULTI_SZ value, read as UTF-16
    // little-endian (an odd last byte left out, unpaired surrogates as U+FFFD),
    // trailing NULs cut and, for REG_MULTI_SZ, inner NULs turned into line feeds.
    // Any other type gives ERROR_BAD_FILE_TYPE.
    std::expected<std::string, OsError> to_string() const;

    friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

// UTF-16 little-endian bytes of a UTF-8 text with a terminating NUL.
std::vector<std::uint8_t> utf16_with_nul(std::string_view text);

struct RegFile;

// An open key. HKEY_CURRENT_USER itself is `current_user()`.
class RegistryKey {
public:
    // HKEY_CURRENT_USER, with Software\Horavelle kept in `settings_folder`
    // (by default $XDG_CONFIG_HOME/horavelle, else ~/.config/horavelle).
    static RegistryKey current_user();
    static RegistryKey current_user(std::filesystem::path settings_folder);

    // RegOpenKeyExW: a key that does not exist gives ERROR_FILE_NOT_FOUND. Options and
    // access are accepted for the same shape of call; access is not enforced.
    std::expected<RegistryKey, OsError> open_subkey(std::string_view name, std::uint32_t options = 0,
                                                    std::uint32_t access = 0) const;
    // RegCreateKeyExW: opens the key or creates it with every missing key on its path.
    // Gives the key and REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY. A key file that
    // was not read whole is kept aside (as .bad, .bad.1, ...) and the values that could
    // be read are written to a new one, so a later change loses nothing; the old file
    // stays in place until the new one replaces it.
    std::expected<std::pair<RegistryKey, std::uint32_t>, OsError> create_subkey(std::string_view name,
                                                                              std::uint32_t options = 0,
                                                                              std::uint32_t access = 0) const;

    // RegQueryValueExW: a missing value gives ERROR_FILE_NOT_FOUND; a key file that
    // cannot be read as an export file gives ERROR_BADDB. The file is read once and
    // read again only when it has changed, so querying every value costs one read.
    // A line of the file that cannot be read is logged and loses only its own value.
    std::expected<RegistryValue, OsError> query_value(std::string_view name) const;
    // Changes refuse a key file that was not read whole (ERROR_BADDB): create_subkey
    // first keeps such a file aside.
    std::expected<void, OsError> set_value(std::string_view name, const RegistryValue& value) const;
    std::expected<void, OsError> set_string_value(std::string_view name, std::string_view text) const;
    std::expected<void, OsError> set_dword_value(std::string_view name, std::uint32_t value) const;
    // RegDeleteValueW: a missing value gives ERROR_FILE_NOT_FOUND.
    std::expected<void, OsError> delete_value(std::string_view name) const;

    // Names of the values, in the order the file keeps them.
    std::expected<std::vector<std::string>, OsError> value_names() const;

    void close() {}
    // The file that holds this key's values (empty for HKEY_CURRENT_USER and Software).
    const std::filesystem::path& file() const { return file_; }
    // The folder that Software\Horavelle stands for.
    const std::filesystem::path& folder() const { return folder_; }

private:
    RegistryKey(std::filesystem::path folder, std::vector<std::string> path);
    std::filesystem::path folder_;    // the folder of Software\Horavelle
    std::vector<std::string> path_;   // components below HKEY_CURRENT_USER
    std::filesystem::path file_;
    // The file's last read contents, shared by copies of the key.
    struct Contents;
    std::shared_ptr<Contents> contents_;

    enum class Use { read, change };
    // Runs `use` on the file's contents, read again first if the file changed since;
    // when `use` gives true it changed them and the file is written. A change holds the
    // file's lock from the read to the write, so that changes of several processes or
    // threads all take effect; it waits for that lock before it takes the contents'
    // mutex, which every use of the key takes.
    std::expected<void, OsError> with_contents(Use purpose,
                                               const std::function<std::expected<bool, OsError>(RegFile&)>& use) const;
};

}  // namespace horavelle_platform::registry
