// What a user's settings folder can hold, driven through loading and saving.
#include "settings_store/settings_store.hpp"

#include "support/log_capture.hpp"
#include "support/text_files.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

namespace {

using namespace horavelle_core::settings;
using namespace horavelle_platform::registry;
using namespace horavelle_windows::settings_store;
namespace fs = std::filesystem;

const OptionSpec table[] = {
    {"seconds", "Seconds", OptionValue::boolean(true)},
    {"color", "Beads", OptionValue::color({255, 0, 0})},
    {"size", "Size", OptionValue::number(90), 50, 100},
};

constexpr std::string_view head = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Horavelle\\Pellax]\n";

using horavelle_test::read_text;
using horavelle_test::write_text;

std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The id of a process that has ended, as a save cut off by a kill leaves in its temporary's name.
pid_t ended_process() {
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// Makes `folder` unwritable and gives what undoes it, or why it cannot be done. File modes
// stop anyone but root; root is stopped by a read-only bind mount, made in a mount
// namespace of this test process's own so that nothing outside it sees the mount.
std::expected<std::function<void()>, std::string> make_unwritable(const fs::path& folder) {
    if (::geteuid() != 0) {
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        return [folder] { fs::permissions(folder, fs::perms::owner_all); };
    }
    static const int namespaced = [] {
        if (::unshare(CLONE_NEWNS) != 0) return errno;
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return errno;
        return 0;
    }();
    if (namespaced != 0) return std::unexpected(fmt::format("no mount namespace: {}", std::strerror(namespaced)));
    if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        return std::unexpected(fmt::format("no read-only bind mount: {}", std::strerror(errno)));
    }
    return [folder] { ::umount2(folder.c_str(), MNT_DETACH); };
}

struct FaultCase {
    const char* what;
    // Fills the settings folder `home` (and, for links, the folder `elsewhere` beside it).
    std::function<void(const fs::path& home, const fs::path& elsewhere)> arrange;
    std::optional<std::int32_t> size_loaded;
    const char* load_warning;                 // a text the load logs at warn level; nullptr: it logs nothing
    const char* unwritable;                   // a folder made unwritable before the save ("horavelle" or "elsewhere")
    std::optional<std::uint32_t> save_error;  // none: the save succeeds
    // Checks both folders after the save.
    std::function<void(const fs::path& home, const fs::path& elsewhere)> check;
};

TEST(SettingsStoreFaults, EveryFaultCostsOnlyWhatItTouches) {
    char pattern[] = "/tmp/horavelle-faults-XXXXXX";
    const fs::path base = ::mkdtemp(pattern);
    // Removed however the test ends.
    const std::unique_ptr<const fs::path, void (*)(const fs::path*)> cleanup(&base, [](const fs::path* p) {
        std::error_code ignored;
        fs::remove_all(*p, ignored);
    });
    ::alarm(120);  // a load that blocks fails the test instead of hanging it

    const std::string good = std::string(head) + "\"size\"=dword:0000004b\n\"unrelated\"=\"kept\"\n";
    const std::string garbage = "not a settings file\n";
    const pid_t ended = ended_process();

    const FaultCase cases[] = {
        {"a FIFO in the settings file's place",
         [](const fs::path& home, const fs::path&) { ASSERT_EQ(::mkfifo((home / "Pellax.reg").c_str(), 0600), 0); },
         std::nullopt, nullptr, nullptr, std::nullopt,
         [](const fs::path& home, const fs::path&) {
             EXPECT_TRUE(fs::is_fifo(home / "Pellax.reg.bad"));
             EXPECT_TRUE(fs::is_regular_file(home / "Pellax.reg"));
         }},
        {"a link to a device",
         [](const fs::path& home, const fs::path&) { fs::create_symlink("/dev/null", home / "Pellax.reg"); },
         std::nullopt, nullptr, nullptr, std::nullopt,
         [](const fs::path& home, const fs::path&) {
             // The link is kept aside; what it leads to is never touched.
             EXPECT_TRUE(fs::is_character_file("/dev/null"));
             EXPECT_EQ(fs::read_symlink(home / "Pellax.reg.bad"), "/dev/null");
             EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(home / "Pellax.reg")));
         }},
        {"a link to a good file",
         [&](const fs::path& home, const fs::path& elsewhere) {
             write_text(elsewhere / "real.reg", good);
             fs::create_symlink("../elsewhere/real.reg", home / "Pellax.reg");
         },
         75, nullptr, nullptr, std::nullopt,
         [](const fs::path& home, const fs::path& elsewhere) {
             EXPECT_TRUE(fs::is_symlink(home / "Pellax.reg"));
             EXPECT_EQ(fs::read_symlink(home / "Pellax.reg"), "../elsewhere/real.reg");
             EXPECT_NE(read_text(elsewhere / "real.reg").find("\"unrelated\"=\"kept\""), std::string::npos);
             EXPECT_EQ(entries(home), (std::vector<std::string>{"Pellax.reg"}));
             EXPECT_EQ(entries(elsewhere), (std::vector<std::string>{"real.reg"}));
         }},
        {"a link to a file in a read-only place",
         [&](const fs::path& home, const fs::path& elsewhere) {
             write_text(elsewhere / "real.reg", good);
             fs::create_symlink(elsewhere / "real.reg", home / "Pellax.reg");
         },
         75, nullptr, "elsewhere", ERROR_WRITE_PROTECT,
         [&](const fs::path&, const fs::path& elsewhere) {
             EXPECT_EQ(read_text(elsewhere / "real.reg"), good);
             EXPECT_EQ(entries(elsewhere), (std::vector<std::string>{"real.reg"}));
         }},
        {"a settings folder in a read-only place",
         [&](const fs::path& home, const fs::path&) { write_text(home / "Pellax.reg", good); },
         75, nullptr, "horavelle", ERROR_WRITE_PROTECT,
         [&](const fs::path& home, const fs::path&) { EXPECT_EQ(read_text(home / "Pellax.reg"), good); }},
        {"a link that leads round in a loop",
         [](const fs::path& home, const fs::path&) {
             fs::create_symlink("Loop.reg", home / "Pellax.reg");
             fs::create_symlink("Pellax.reg", home / "Loop.reg");
         },
         std::nullopt, nullptr, nullptr, ERROR_IO_DEVICE,
         [](const fs::path& home, const fs::path&) {
             EXPECT_EQ(entries(home), (std::vector<std::string>{"Loop.reg", "Pellax.reg"}));
         }},
        {"a bad line among good ones",
         [&](const fs::path& home, const fs::path&) {
             write_text(home / "Pellax.reg", std::string(head) + "\"size\"=dword:0000004b\n\"seconds\"=dword:zz\n"
                                                                "\"unrelated\"=\"kept\"\n");
         },
         75, "line 5 skipped: bad dword 'zz'", nullptr, std::nullopt,
         [&](const fs::path& home, const fs::path&) {
             EXPECT_EQ(read_text(home / "Pellax.reg.bad"), std::string(head) + "\"size\"=dword:0000004b\n"
                                                                               "\"seconds\"=dword:zz\n"
                                                                               "\"unrelated\"=\"kept\"\n");
             EXPECT_NE(read_text(home / "Pellax.reg").find("\"unrelated\"=\"kept\""), std::string::npos);
         }},
        {"two unreadable files in turn",
         [&](const fs::path& home, const fs::path&) {
             write_text(home / "Pellax.reg", "first " + garbage);
             ASSERT_TRUE(save_face_settings("Pellax", table, SettingsMap{}, RegistryKey::current_user(home)));
             write_text(home / "Pellax.reg", "second " + garbage);
         },
         std::nullopt, nullptr, nullptr, std::nullopt,
         [&](const fs::path& home, const fs::path&) {
             EXPECT_EQ(read_text(home / "Pellax.reg.bad"), "first " + garbage);
             EXPECT_EQ(read_text(home / "Pellax.reg.bad.1"), "second " + garbage);
         }},
        {"temporaries left by saves that were cut off",
         [&](const fs::path& home, const fs::path&) {
             write_text(home / "Pellax.reg", good);
             write_text(home / fmt::format("Pellax.reg.tmp{}", ended), "half a fi");
             write_text(home / fmt::format("Pellax.reg.tmp{}-7", ended), std::string(head));
             // A save still running in a live process keeps its temporary.
             write_text(home / fmt::format("Pellax.reg.tmp{}-999999", ::getpid()), std::string(head));
             // Names that only look alike are not the store's.
             write_text(home / "Pellax.reg.tmpfile", "mine");
             write_text(home / fmt::format("Other.reg.tmp{}", ended), "other");
         },
         75, nullptr, nullptr, std::nullopt,
         [&](const fs::path& home, const fs::path&) {
             EXPECT_EQ(entries(home), (std::vector<std::string>{fmt::format("Other.reg.tmp{}", ended), "Pellax.reg",
                                                                fmt::format("Pellax.reg.tmp{}-999999", ::getpid()),
                                                                "Pellax.reg.tmpfile"}));
         }},
    };

    SettingsMap chosen;
    chosen.insert("size", OptionValue::number(60));
    std::vector<std::string> not_run;
    int row = 0;
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path place = base / std::to_string(row++);
        const fs::path home = place / "horavelle";
        const fs::path elsewhere = place / "elsewhere";
        fs::create_directories(home);
        fs::create_directories(elsewhere);
        c.arrange(home, elsewhere);
        const RegistryKey root = RegistryKey::current_user(home);

        horavelle_test::LogCapture capture;
        SettingsMap loaded = load_face_settings("Pellax", table, root);
        EXPECT_EQ(loaded.number("size"), c.size_loaded);
        const auto logged = capture.messages();
        if (c.load_warning == nullptr) {
            EXPECT_TRUE(logged.empty()) << logged.front().message;
        } else {
            EXPECT_FALSE(logged.empty());
            if (!logged.empty()) {
                EXPECT_EQ(logged.front().level, horavelle_platform::log::Level::Warn);
                EXPECT_NE(logged.front().message.find(c.load_warning), std::string::npos) << logged.front().message;
            }
        }

        std::function<void()> undo = [] {};
        if (c.unwritable != nullptr) {
            auto made = make_unwritable(place / c.unwritable);
            if (!made) {
                not_run.push_back(fmt::format("{} ({})", c.what, made.error()));
                continue;
            }
            undo = *made;
        }
        auto saved = save_face_settings("Pellax", table, chosen, root);
        undo();
        if (c.save_error) {
            EXPECT_FALSE(saved);
            if (!saved) {
                // Without root, file modes rather than a read-only mount stop the save.
                const std::uint32_t expected =
                    c.unwritable != nullptr && ::geteuid() != 0 ? std::uint32_t{ERROR_ACCESS_DENIED} : *c.save_error;
                EXPECT_EQ(saved.error().code, expected) << saved.error().message();
                // The error names the settings file the user knows, never a temporary.
                EXPECT_NE(saved.error().message().find((home / "Pellax.reg").string()), std::string::npos)
                    << saved.error().message();
                EXPECT_EQ(saved.error().message().find(".tmp"), std::string::npos) << saved.error().message();
            }
        } else {
            EXPECT_TRUE(saved) << saved.error().message();
            EXPECT_EQ(load_face_settings("Pellax", table, root).number("size"), 60);
        }
        c.check(home, elsewhere);
    }
    ::alarm(0);
    if (!not_run.empty()) GTEST_SKIP() << "cannot make a folder unwritable here: " << fmt::format("{}", fmt::join(not_run, "; "));
}

}  // namespace
