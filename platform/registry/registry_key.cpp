// Keys as files under the settings folder; every change is written atomically.
#include "horavelle_platform/registry.hpp"
#include "reg_file.hpp"

#include "horavelle_platform/log.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace horavelle_platform::registry {

namespace {

constexpr horavelle_platform::log::Target logger{"horavelle_platform::registry"};

// The key that the settings folder stands for, below HKEY_CURRENT_USER.
constexpr std::string_view settings_root[] = {"Software", "Horavelle"};

// A key file larger than this is not a settings file.
constexpr std::size_t max_file_size = 4 * 1024 * 1024;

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

std::filesystem::path default_settings_folder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') return std::filesystem::path(config) / "horavelle";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr && home[0] != '\0' ? home : "/") / ".config" / "horavelle";
}

// Splits a key name at backslashes; every part must be usable as one file name.
std::expected<std::vector<std::string>, OsError> split_key_name(std::string_view name) {
    std::vector<std::string> parts;
    while (!name.empty()) {
        std::size_t slash = name.find('\\');
        std::string_view part = name.substr(0, slash);
        name = slash == std::string_view::npos ? std::string_view{} : name.substr(slash + 1);
        if (part.empty()) continue;
        if (part == "." || part == ".." || part.find('/') != std::string_view::npos ||
            part.find('\0') != std::string_view::npos || part.size() > 200) {
            return std::unexpected(OsError{ERROR_INVALID_NAME, {}});
        }
        parts.emplace_back(part);
    }
    return parts;
}

// The path of the key `name` below `parent`. Only Software\Horavelle, the keys on
// the way to it and the keys below it are kept here; any other key gives `outside`.
std::expected<std::vector<std::string>, OsError> subkey_path(const std::vector<std::string>& parent,
                                                             std::string_view name, std::uint32_t outside) {
    auto parts = split_key_name(name);
    if (!parts) return std::unexpected(parts.error());
    std::vector<std::string> path = parent;
    path.insert(path.end(), parts->begin(), parts->end());
    std::size_t shared = std::min(path.size(), std::size(settings_root));
    if (!std::equal(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(shared), std::begin(settings_root))) {
        return std::unexpected(OsError{outside, {}});
    }
    return path;
}

std::expected<std::string, OsError> read_file(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::unexpected(from_errno(errno, file.string()));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::size_t>(info.st_size) > max_file_size) {
        ::close(fd);
        return std::unexpected(OsError{ERROR_BADDB, fmt::format("{}: not a settings file", file.string())});
    }
    std::string text;
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int error = errno;
            ::close(fd);
            return std::unexpected(from_errno(error, file.string()));
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > max_file_size) {
            ::close(fd);
            return std::unexpected(OsError{ERROR_BADDB, fmt::format("{}: not a settings file", file.string())});
        }
    }
    ::close(fd);
    return text;
}

std::expected<RegFile, OsError> load(const std::filesystem::path& file) {
    auto text = read_file(file);
    if (!text) return std::unexpected(text.error());
    auto parsed = parse_reg_file(*text);
    if (!parsed) return std::unexpected(OsError{ERROR_BADDB, fmt::format("{}: {}", file.string(), parsed.error())});
    return std::move(*parsed);
}

// Writes the whole file to a temporary file beside it, syncs it and renames it over the old one.
std::expected<void, OsError> store(const std::filesystem::path& file, const RegFile& contents) {
    std::string text = write_reg_file(contents);
    std::filesystem::path temporary = file;
    temporary += fmt::format(".tmp{}", ::getpid());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return std::unexpected(from_errno(errno, temporary.string()));
    std::size_t written = 0;
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int error = errno;
            ::close(fd);
            ::unlink(temporary.c_str());
            return std::unexpected(from_errno(error, temporary.string()));
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        return std::unexpected(from_errno(error, temporary.string()));
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        return std::unexpected(from_errno(error, file.string()));
    }
    int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

std::string key_path_text(const std::vector<std::string>& path) {
    std::string text = "HKEY_CURRENT_USER";
    for (const auto& part : path) text += "\\" + part;
    return text;
}

}  // namespace

RegistryKey::RegistryKey(std::filesystem::path folder, std::vector<std::string> path)
    : folder_(std::move(folder)), path_(std::move(path)) {
    if (path_.size() > 2) {
        file_ = folder_;
        for (std::size_t i = 2; i + 1 < path_.size(); ++i) file_ /= path_[i];
        file_ /= path_.back() + ".reg";
    }
}

RegistryKey RegistryKey::current_user() { return RegistryKey(default_settings_folder(), {}); }

RegistryKey RegistryKey::current_user(std::filesystem::path settings_folder) {
    return RegistryKey(std::move(settings_folder), {});
}

std::expected<RegistryKey, OsError> RegistryKey::open_subkey(std::string_view name, std::uint32_t,
                                                             std::uint32_t) const {
    auto path = subkey_path(path_, name, ERROR_FILE_NOT_FOUND);
    if (!path) return std::unexpected(path.error());
    RegistryKey key(folder_, std::move(*path));
    if (!key.file_.empty()) {
        struct stat info {};
        if (::stat(key.file_.c_str(), &info) != 0) return std::unexpected(OsError{ERROR_FILE_NOT_FOUND, {}});
    }
    return key;
}

std::expected<std::pair<RegistryKey, std::uint32_t>, OsError> RegistryKey::create_subkey(std::string_view name,
                                                                                       std::uint32_t,
                                                                                       std::uint32_t) const {
    auto path = subkey_path(path_, name, ERROR_ACCESS_DENIED);
    if (!path) return std::unexpected(path.error());
    RegistryKey key(folder_, std::move(*path));
    if (key.file_.empty()) return std::pair{std::move(key), std::uint32_t{REG_OPENED_EXISTING_KEY}};

    std::error_code ec;
    std::filesystem::create_directories(key.file_.parent_path(), ec);
    if (ec) return std::unexpected(from_errno(ec.value(), key.file_.parent_path().string()));

    struct stat info {};
    if (::lstat(key.file_.c_str(), &info) == 0) {
        auto existing = load(key.file_);
        if (existing) return std::pair{std::move(key), std::uint32_t{REG_OPENED_EXISTING_KEY}};
        if (existing.error().code != ERROR_BADDB) return std::unexpected(existing.error());
        // Never write over a file we cannot read: keep it beside the new one.
        std::filesystem::path aside = key.file_;
        aside += ".bad";
        logger.warn("Settings file {} cannot be read ({}); moved aside to {}", key.file_.string(),
                    existing.error().detail, aside.string());
        if (::rename(key.file_.c_str(), aside.c_str()) != 0) {
            return std::unexpected(from_errno(errno, key.file_.string()));
        }
    }
    RegFile empty{key_path_text(key.path_), {}};
    if (auto stored = store(key.file_, empty); !stored) return std::unexpected(stored.error());
    return std::pair{std::move(key), std::uint32_t{REG_CREATED_NEW_KEY}};
}

std::expected<RegistryValue, OsError> RegistryKey::query_value(std::string_view name) const {
    if (file_.empty()) return std::unexpected(OsError{ERROR_FILE_NOT_FOUND, {}});
    auto contents = load(file_);
    if (!contents) return std::unexpected(contents.error());
    const RegistryValue* value = contents->find(name);
    if (value == nullptr) return std::unexpected(OsError{ERROR_FILE_NOT_FOUND, {}});
    if (value->vtype > REG_QWORD) return std::unexpected(OsError{ERROR_BAD_FILE_TYPE, {}});
    return *value;
}

std::expected<void, OsError> RegistryKey::set_value(std::string_view name, const RegistryValue& value) const {
    if (file_.empty()) return std::unexpected(OsError{ERROR_ACCESS_DENIED, {}});
    if (name.find_first_of("\r\n") != std::string_view::npos) return std::unexpected(OsError{ERROR_INVALID_NAME, {}});
    auto contents = load(file_);
    if (!contents) return std::unexpected(contents.error());
    contents->key_path = key_path_text(path_);
    contents->set(name, value);
    return store(file_, *contents);
}

std::expected<void, OsError> RegistryKey::set_string_value(std::string_view name, std::string_view text) const {
    return set_value(name, RegistryValue{utf16_with_nul(text), REG_SZ});
}

std::expected<void, OsError> RegistryKey::set_dword_value(std::string_view name, std::uint32_t value) const {
    return set_value(name, RegistryValue{{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                          static_cast<std::uint8_t>(value >> 16),
                                          static_cast<std::uint8_t>(value >> 24)},
                                         REG_DWORD});
}

std::expected<void, OsError> RegistryKey::delete_value(std::string_view name) const {
    if (file_.empty()) return std::unexpected(OsError{ERROR_FILE_NOT_FOUND, {}});
    auto contents = load(file_);
    if (!contents) return std::unexpected(contents.error());
    if (!contents->erase(name)) return std::unexpected(OsError{ERROR_FILE_NOT_FOUND, {}});
    return store(file_, *contents);
}

std::expected<std::vector<std::string>, OsError> RegistryKey::value_names() const {
    if (file_.empty()) return std::vector<std::string>{};
    auto contents = load(file_);
    if (!contents) return std::unexpected(contents.error());
    std::vector<std::string> names;
    for (const auto& [name, value] : contents->values) names.push_back(name);
    return names;
}

}  // namespace horavelle_platform::registry
