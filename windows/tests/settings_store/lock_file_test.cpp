// What stands where a save's lock file goes and cannot serve as one: every save fails
// with an error that names it, until it is removed.
#include "settings_store/settings_store.hpp"

#include "support/hang_guard.hpp"
#include "support/ordinary_user.hpp"
#include "support/temp_folder.hpp"
#include "support/text_files.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fmt/format.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace {

using namespace horavelle_core::settings;
using namespace horavelle_platform::registry;
using namespace horavelle_windows::settings_store;
namespace fs = std::filesystem;

const OptionSpec table[] = {{"size", "Size", OptionValue::number(90), 50, 100}};

constexpr std::string_view saved_text =
    "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Horavelle\\Pellax]\n"
    "\"size\"=dword:0000004b\n";

struct BadLock {
    const char* name;  // the case's name in the test's name
    // Puts it at the lock's path; `elsewhere` is a folder beside the settings folder.
    std::function<void(const fs::path& lock, const fs::path& elsewhere)> make;
    const char* said;    // what the error says of it
    fs::file_type type;  // what it is, and stays until it is removed
    // Only file modes stop the save, and they bind everyone but root.
    bool as_ordinary_user = false;
};

void PrintTo(const BadLock& c, std::ostream* out) { *out << c.name; }

std::optional<std::int32_t> stored_size(const fs::path& home) {
    return load_face_settings("Pellax", table, RegistryKey::current_user(home)).number("size");
}

std::expected<void, OsError> save_size(const fs::path& home, std::int32_t size) {
    SettingsMap settings;
    settings.insert("size", OptionValue::number(size));
    return save_face_settings("Pellax", table, settings, RegistryKey::current_user(home));
}

class UnusableLockFile : public ::testing::TestWithParam<BadLock> {};

TEST_P(UnusableLockFile, IsNamedUntilItIsRemoved) {
    const BadLock& c = GetParam();
    const horavelle_test::TempFolder base("horavelle-lock");
    const horavelle_test::HangGuard guard(240);  // a save that waits on what it opened fails instead
    const fs::path place = base.path() / "case";
    const fs::path home = place / "horavelle";
    const fs::path elsewhere = place / "elsewhere";
    const fs::path lock = home / "Pellax.reg.lock";
    horavelle_test::write_text(home / "Pellax.reg", saved_text);
    fs::create_directories(elsewhere);
    c.make(lock, elsewhere);

    auto run = [&]() -> std::optional<std::string> {
        auto saved = save_size(home, 60);
        EXPECT_FALSE(saved);
        if (!saved) {
            const std::string message = saved.error().message();
            EXPECT_NE(message.find(fmt::format("'{}': {}; remove it", lock.string(), c.said)), std::string::npos)
                << message;
        }
        // Nothing was changed, nor anything that a link there leads to made.
        EXPECT_EQ(horavelle_test::read_text(home / "Pellax.reg"), saved_text);
        EXPECT_EQ(fs::symlink_status(lock).type(), c.type);
        EXPECT_TRUE(fs::is_empty(elsewhere));

        fs::remove_all(lock);
        auto again = save_size(home, 60);
        EXPECT_TRUE(again) << again.error().message();
        EXPECT_EQ(stored_size(home), 60);
        EXPECT_FALSE(fs::exists(fs::symlink_status(lock)));
        EXPECT_TRUE(fs::is_empty(elsewhere));
        return std::nullopt;
    };
    auto cannot = c.as_ordinary_user ? horavelle_test::as_ordinary_user(place, run) : run();
    if (cannot) GTEST_SKIP() << "cannot run here: " << c.name << ": " << *cannot;
}

INSTANTIATE_TEST_SUITE_P(
    Every, UnusableLockFile,
    ::testing::Values(
        BadLock{"Folder", [](const fs::path& lock, const fs::path&) { fs::create_directory(lock); },
                "a folder, not a lock file", fs::file_type::directory},
        BadLock{"Fifo", [](const fs::path& lock, const fs::path&) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); },
                "a FIFO, not a lock file", fs::file_type::fifo},
        // Into nothing: a lock taken through it would make the file it names.
        BadLock{"SymbolicLink",
                [](const fs::path& lock, const fs::path& elsewhere) { fs::create_symlink(elsewhere / "lock", lock); },
                "a symbolic link, not a lock file", fs::file_type::symlink},
        BadLock{"FileThatCannotBeOpened",
                [](const fs::path& lock, const fs::path&) {
                    horavelle_test::write_text(lock, "");
                    fs::permissions(lock, fs::perms::none);
                },
                "Permission denied", fs::file_type::regular, true}),
    [](const ::testing::TestParamInfo<BadLock>& info) { return std::string(info.param.name); });

}  // namespace
