// Keys as files under the settings folder; every change is written atomically.
#include "horavelle_platform/registry.hpp"
#include "reg_file.hpp"
#include "settings_file.hpp"

#include "horavelle_platform/log.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace horavelle_platform::registry {

namespace {

constexpr horavelle_platform::log::Target logger{"horavelle_platform::registry"};

// The key that the settings folder stands for, below HKEY_CURRENT_USER.
constexpr std::string_view settings_root[] = {"Software", "Horavelle"};

// The account's home folder from the user database, or none.
std::optional<std::filesystem::path> account_home() {
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') return std::nullopt;
        return std::filesystem::path(found->pw_dir);
    }
}

// As the XDG rules have it: a relative or empty variable counts as unset, and without a
// usable HOME the home folder is the account's own.
std::filesystem::path default_settings_folder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') return std::filesystem::path(config) / "horavelle";
    const char* home = std::getenv("HOME");
    std::filesystem::path folder;
    if (home != nullptr && home[0] == '/') {
        folder = home;
    } else if (auto account = account_home()) {
        folder = std::move(*account);
    } else {
        folder = "/";
    }
    return folder / ".config" / "horavelle";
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

// The lines the file keeps a record of are logged one by one; the rest are counted.
void log_skipped_lines(const std::filesystem::path& file, const RegFile& contents) {
    for (const SkippedLine& skipped : contents.skipped) {
        logger.warn("Settings file {}: line {} skipped: {}", file.string(), skipped.line, skipped.reason);
    }
    if (contents.skipped_lines > contents.skipped.size()) {
        logger.warn("Settings file {}: {} more lines skipped", file.string(),
                    contents.skipped_lines - contents.skipped.size());
    }
}

// Reads and parses a key file once.
std::expected<std::pair<RegFile, FileVersion>, OsError> load(const std::filesystem::path& file) {
    auto read = read_settings_file(file);
    if (!read) return std::unexpected(read.error());
    auto parsed = parse_reg_file(read->text);
    if (!parsed) return std::unexpected(OsError{ERROR_BADDB, fmt::format("{}: {}", file.string(), parsed.error())});
    log_skipped_lines(file, *parsed);
    return std::pair{std::move(*parsed), std::move(read->version)};
}

OsError not_read_whole(const std::filesystem::path& file, const RegFile& contents) {
    const SkippedLine& first = contents.skipped.front();
    return OsError{ERROR_BADDB, fmt::format("{}: line {}: {}", file.string(), first.line, first.reason)};
}

// The file that a save of the key file `file` replaces, beside which its lock and its
// temporaries lie: the file the links lead to, or, when they lead to something other
// than a regular file (a device, a FIFO, a folder), the link itself, which is kept aside
// so that what it leads to is never touched.
std::expected<std::filesystem::path, OsError> saved_file(const std::filesystem::path& file) {
    auto target = link_target(file);
    if (!target) return std::unexpected(target.error());
    struct stat info {};
    if (*target != file && ::stat(target->c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return file;
    return target;
}

std::string key_path_text(const std::vector<std::string>& path) {
    std::string text = "HKEY_CURRENT_USER";
    for (const auto& part : path) text += "\\" + part;
    return text;
}

}  // namespace

struct RegistryKey::Contents {
    std::mutex mutex;
    // The version of the file that `file` was read from or written as, held open so
    // that no other file can take its inode number; none when not read yet or when the
    // last change failed half-way.
    std::optional<FileVersion> version;
    RegFile file;

    // Makes `file` the file's current contents, reading it only if it changed.
    std::expected<void, OsError> refresh(const std::filesystem::path& path) {
        auto now = identity_of(path);
        if (!now) {
            version.reset();
            return std::unexpected(from_errno(now.error(), path.string()));
        }
        if (version && version->identity == *now) return {};
        version.reset();
        auto loaded = load(path);
        if (!loaded) return std::unexpected(loaded.error());
        file = std::move(loaded->first);
        version = std::move(loaded->second);
        return {};
    }
};

std::expected<void, OsError> RegistryKey::with_contents(
    Use purpose, const std::function<std::expected<bool, OsError>(RegFile&)>& use) const {
    std::optional<std::filesystem::path> target;
    std::optional<ChangeLock> lock;
    if (purpose == Use::change) {
        // From the read to the rename no other change may come between, or one of the
        // two would be lost. The lock file keeps out the changes of other programs and
        // of this program's other threads alike (each takes it through a descriptor of
        // its own), so the wait for it is made before the contents' mutex is taken:
        // reads of the key go on while a change waits for another program.
        auto saved = saved_file(file_);
        if (!saved) return std::unexpected(saved.error());
        target = std::move(*saved);
        auto locked = lock_changes(file_, *target);
        if (!locked) return std::unexpected(locked.error());
        lock.emplace(std::move(*locked));
    }
    std::lock_guard guard(contents_->mutex);
    if (auto fresh = contents_->refresh(file_); !fresh) return fresh;
    auto changed = use(contents_->file);
    if (!changed) return std::unexpected(changed.error());
    if (!*changed) return {};
    contents_->file.key_path = key_path_text(path_);
    auto stored = replace_file(file_, *target, write_reg_file(contents_->file));
    if (!stored) {
        contents_->version.reset();
        return std::unexpected(stored.error());
    }
    contents_->version = std::move(*stored);
    return {};
}

RegistryKey::RegistryKey(std::filesystem::path folder, std::vector<std::string> path)
    : folder_(std::move(folder)), path_(std::move(path)), contents_(std::make_shared<Contents>()) {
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

    auto target = saved_file(key.file_);
    if (!target) return std::unexpected(target.error());
    remove_stale_temporaries(*target);

    Contents& contents = *key.contents_;
    // Nobody else holds this new key yet, so its mutex keeps no reader waiting while
    // the change below waits for the lock file.
    std::lock_guard guard(contents.mutex);
    // A key that is there and read whole needs no writing, and so no lock.
    auto existing = contents.refresh(key.file_);
    if (existing && contents.file.whole()) return std::pair{std::move(key), std::uint32_t{REG_OPENED_EXISTING_KEY}};
    auto lock = lock_changes(key.file_, *target);
    if (!lock) return std::unexpected(lock.error());
    existing = contents.refresh(key.file_);
    if (existing && contents.file.whole()) return std::pair{std::move(key), std::uint32_t{REG_OPENED_EXISTING_KEY}};
    if (!existing && existing.error().code != ERROR_BADDB && existing.error().code != ERROR_FILE_NOT_FOUND) {
        return std::unexpected(existing.error());
    }
    RegFile fresh;
    std::optional<std::filesystem::path> aside;
    bool copied = false;
    if (existing || existing.error().code == ERROR_BADDB) {
        // Never write over a file we could not read whole: keep it, and every copy kept
        // before it, beside the new one. The values that could be read carry over.
        // A regular file stays in place until its replacement is, so a save that fails
        // loses nothing; anything else holds no settings and is moved out of the way.
        struct stat info {};
        copied = ::stat(target->c_str(), &info) == 0 && S_ISREG(info.st_mode);
        auto kept = copied ? copy_aside(key.file_, *target) : move_aside(key.file_, *target);
        if (!kept) return std::unexpected(kept.error());
        aside = std::move(*kept);
        if (existing) fresh = std::move(contents.file);
    }
    const bool carried = !fresh.values.empty();
    fresh.skipped.clear();
    fresh.skipped_lines = 0;
    fresh.key_path = key_path_text(key.path_);
    contents.version.reset();
    auto stored = replace_file(key.file_, *target, write_reg_file(fresh));
    if (!stored) {
        // The old file is still in place: its second name would only be clutter.
        if (copied) ::unlink(aside->c_str());
        return std::unexpected(stored.error());
    }
    if (aside && existing) {
        logger.warn("Settings file {} was not read whole; moved aside to {}", key.file_.string(), aside->string());
    } else if (aside) {
        logger.warn("Settings file {} cannot be read ({}); moved aside to {}", key.file_.string(),
                    existing.error().detail, aside->string());
    }
    contents.file = std::move(fresh);
    contents.version = std::move(*stored);
    return std::pair{std::move(key), std::uint32_t{carried ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY}};
}

std::expected<RegistryValue, OsError> RegistryKey::query_value(std::string_view name) const {
    if (file_.empty()) return std::unexpected(OsError{ERROR_FILE_NOT_FOUND, {}});
    RegistryValue found;
    auto done = with_contents(Use::read, [&](RegFile& contents) -> std::expected<bool, OsError> {
        const RegistryValue* value = contents.find(name);
        if (value == nullptr) return std::unexpected(OsError{ERROR_FILE_NOT_FOUND, {}});
        if (value->vtype > REG_QWORD) return std::unexpected(OsError{ERROR_BAD_FILE_TYPE, {}});
        found = *value;
        return false;
    });
    if (!done) return std::unexpected(done.error());
    return found;
}

std::expected<void, OsError> RegistryKey::set_value(std::string_view name, const RegistryValue& value) const {
    if (file_.empty()) return std::unexpected(OsError{ERROR_ACCESS_DENIED, {}});
    if (name.find_first_of("\r\n") != std::string_view::npos) return std::unexpected(OsError{ERROR_INVALID_NAME, {}});
    return with_contents(Use::change, [&](RegFile& contents) -> std::expected<bool, OsError> {
        if (!contents.whole()) return std::unexpected(not_read_whole(file_, contents));
        contents.set(name, value);
        return true;
    });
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
    // Deleting what is not there writes nothing, and so needs no lock.
    auto there = with_contents(Use::read, [&](RegFile& contents) -> std::expected<bool, OsError> {
        if (!contents.whole()) return std::unexpected(not_read_whole(file_, contents));
        if (contents.find(name) == nullptr) return std::unexpected(OsError{ERROR_FILE_NOT_FOUND, {}});
        return false;
    });
    if (!there) return there;
    return with_contents(Use::change, [&](RegFile& contents) -> std::expected<bool, OsError> {
        if (!contents.whole()) return std::unexpected(not_read_whole(file_, contents));
        if (!contents.erase(name)) return std::unexpected(OsError{ERROR_FILE_NOT_FOUND, {}});
        return true;
    });
}

std::expected<std::vector<std::string>, OsError> RegistryKey::value_names() const {
    if (file_.empty()) return std::vector<std::string>{};
    std::vector<std::string> names;
    auto done = with_contents(Use::read, [&](RegFile& contents) -> std::expected<bool, OsError> {
        for (const auto& [name, value] : contents.values) names.push_back(name);
        return false;
    });
    if (!done) return std::unexpected(done.error());
    return names;
}

}  // namespace horavelle_platform::registry
