// What a user's settings folder can hold, driven through loading and saving.
#include "settings_store/settings_store.hpp"

#include "support/hang_guard.hpp"
#include "support/in_child.hpp"
#include "support/log_capture.hpp"
#include "support/ordinary_user.hpp"
#include "support/temp_folder.hpp"
#include "support/text_files.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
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

// The text in UTF-16LE with a byte-order mark, as regedit writes it.
std::string in_utf16le(std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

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

// Puts this test process into a mount namespace of its own, once, so that nothing
// outside it sees the mounts that the cases make; gives why that cannot be done.
std::expected<void, std::string> own_mount_namespace() {
    static const int namespaced = [] {
        if (::unshare(CLONE_NEWNS) != 0) return errno;
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return errno;
        return 0;
    }();
    if (namespaced != 0) return std::unexpected(fmt::format("no mount namespace: {}", std::strerror(namespaced)));
    return {};
}

// Makes `folder` unwritable and gives what undoes it, or why it cannot be done. File modes
// stop anyone but root; root is stopped by a read-only bind mount.
std::expected<std::function<void()>, std::string> make_unwritable(const fs::path& folder) {
    if (::geteuid() != 0) {
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        return [folder] { fs::permissions(folder, fs::perms::owner_all); };
    }
    if (auto namespaced = own_mount_namespace(); !namespaced) return std::unexpected(namespaced.error());
    if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        return std::unexpected(fmt::format("no read-only bind mount: {}", std::strerror(errno)));
    }
    return [folder] { ::umount2(folder.c_str(), MNT_DETACH); };
}

// Makes `folder` a file system of 64 KiB and gives what undoes it, or why it cannot be done.
std::expected<std::function<void()>, std::string> make_small_disk(const fs::path& folder) {
    if (auto namespaced = own_mount_namespace(); !namespaced) return std::unexpected(namespaced.error());
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0) {
        return std::unexpected(fmt::format("no tmpfs: {}", std::strerror(errno)));
    }
    return [folder] { ::umount2(folder.c_str(), MNT_DETACH); };
}

// Fills the file system of `folder` with the file `filler` until no byte more fits.
void fill_disk(const fs::path& folder) {
    const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

// Where a case runs.
enum class Setting {
    plain,
    // The settings folder is a small file system, full by the time of the save.
    full_disk,
    // As an ordinary user, to whom file modes apply.
    ordinary_user,
    // With 64 MiB of address space left.
    little_memory,
};

struct FaultCase {
    const char* name;  // the case's name in the test's name
    const char* what;
    // Fills the settings folder `home` (and, for links, the folder `elsewhere` beside it).
    std::function<void(const fs::path& home, const fs::path& elsewhere)> arrange;
    std::optional<std::int32_t> size_loaded;
    const char* load_warning;                 // a text the load logs at warn level; nullptr: it logs nothing
    const char* unwritable;                   // a folder made unwritable before the save ("horavelle" or "elsewhere")
    std::optional<std::uint32_t> save_error;  // none: the save succeeds
    // Checks both folders after the save.
    std::function<void(const fs::path& home, const fs::path& elsewhere)> check;
    Setting setting = Setting::plain;
};

const SettingsMap& chosen_settings() {
    static const SettingsMap chosen = [] {
        SettingsMap map;
        map.insert("size", OptionValue::number(60));
        return map;
    }();
    return chosen;
}

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.what; }

// Loads, saves and checks one case whose folders are ready; gives why it cannot be run
// here.
std::optional<std::string> run_case(const FaultCase& c, const fs::path& place) {
    const fs::path home = place / "horavelle";
    const fs::path elsewhere = place / "elsewhere";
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
        if (!made) return made.error();
        undo = *made;
    }
    if (c.setting == Setting::full_disk) fill_disk(home);
    auto saved = save_face_settings("Pellax", table, chosen_settings(), root);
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
    return std::nullopt;
}

// Runs one case in the setting it asks for; gives why it cannot be run there.
std::optional<std::string> run_case_in_setting(const FaultCase& c, const fs::path& place) {
    const fs::path home = place / "horavelle";
    const fs::path elsewhere = place / "elsewhere";
    auto arrange = [&] { c.arrange(home, elsewhere); };
    switch (c.setting) {
        case Setting::plain:
            arrange();
            return run_case(c, place);
        case Setting::full_disk: {
            if (::geteuid() != 0) return "mounting a small file system takes root";
            auto made = make_small_disk(home);
            if (!made) return made.error();
            arrange();
            auto cannot = run_case(c, place);
            (*made)();
            return cannot;
        }
        case Setting::ordinary_user:
            arrange();
            return horavelle_test::as_ordinary_user(place, [&] { return run_case(c, place); });
        case Setting::little_memory:
            arrange();
            // A sanitizer reserves far more address space than any limit would leave: there
            // the case runs without one, for what the sanitizer checks.
            if (sanitized) return run_case(c, place);
            return horavelle_test::in_child([&]() -> std::optional<std::string> {
                // What the process takes now, and 64 MiB more.
                std::ifstream statm("/proc/self/statm");
                std::size_t pages = 0;
                if (!(statm >> pages)) return "no /proc/self/statm";
                const rlim_t limit = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t{64} << 20);
                const rlimit address_space{limit, limit};
                if (::setrlimit(RLIMIT_AS, &address_space) != 0) {
                    return fmt::format("cannot limit the address space: {}", std::strerror(errno));
                }
                return run_case(c, place);
            });
    }
    return std::nullopt;
}

// What the cases lay out, made when first asked for: listing the tests needs none of it.
const std::string& good() {
    static const std::string text = std::string(head) + "\"size\"=dword:0000004b\n\"unrelated\"=\"kept\"\n";
    return text;
}
const std::string& garbage() {
    static const std::string text = "not a settings file\n";
    return text;
}
const std::string& with_bad_line() {
    static const std::string text =
        std::string(head) + "\"size\"=dword:0000004b\n\"seconds\"=dword:zz\n\"unrelated\"=\"kept\"\n";
    return text;
}
const std::string& stray_backslash() {
    static const std::string text =
        std::string(head) + "\"blob\"=hex:01,02\\\n\"size\"=dword:0000004b\n\"unrelated\"=\"kept\"\n";
    return text;
}
// The most a settings file may hold, but for a few bytes.
const std::string& near_limit() {
    static const std::string text = [] {
        std::string text = std::string(head) + "\"unrelated\"=\"";
        text += std::string((4 << 20) - 8 - text.size() - 2, 'a') + "\"\n";
        return text;
    }();
    return text;
}
const std::string& blank_lines() {
    static const std::string text = [] {
        std::string text = std::string(head) + "\"size\"=dword:0000004b\n";
        text.resize(4 << 20, '\n');
        return text;
    }();
    return text;
}
const std::string& bad_lines() {
    static const std::string text = [] {
        std::string text = std::string(head) + "\"size\"=dword:0000004b\n";
        while (text.size() < (4 << 20)) text += "x\n";
        return text;
    }();
    return text;
}
pid_t ended() {
    static const pid_t pid = ended_process();
    return pid;
}
void holds_unrelated(const fs::path& home) {
    EXPECT_NE(read_text(home / "Pellax.reg").find("\"unrelated\"=\"kept\""), std::string::npos);
}

std::vector<FaultCase> fault_cases() {
    return {
        {"FifoInTheFilesPlace", "a FIFO in the settings file's place",
         [](const fs::path& home, const fs::path&) { ASSERT_EQ(::mkfifo((home / "Pellax.reg").c_str(), 0600), 0); },
         std::nullopt, nullptr, nullptr, std::nullopt,
         [](const fs::path& home, const fs::path&) {
             EXPECT_TRUE(fs::is_fifo(home / "Pellax.reg.bad"));
             EXPECT_TRUE(fs::is_regular_file(home / "Pellax.reg"));
         }},
        {"LinkToADevice", "a link to a device",
         [](const fs::path& home, const fs::path&) { fs::create_symlink("/dev/null", home / "Pellax.reg"); },
         std::nullopt, nullptr, nullptr, std::nullopt,
         [](const fs::path& home, const fs::path&) {
             // The link is kept aside; what it leads to is never touched.
             EXPECT_TRUE(fs::is_character_file("/dev/null"));
             EXPECT_EQ(fs::read_symlink(home / "Pellax.reg.bad"), "/dev/null");
             EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(home / "Pellax.reg")));
         }},
        {"LinkToAGoodFile", "a link to a good file",
         [](const fs::path& home, const fs::path& elsewhere) {
             write_text(elsewhere / "real.reg", good());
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
        {"LinkToAFileInAReadOnlyPlace", "a link to a file in a read-only place",
         [](const fs::path& home, const fs::path& elsewhere) {
             write_text(elsewhere / "real.reg", good());
             fs::create_symlink(elsewhere / "real.reg", home / "Pellax.reg");
         },
         75, nullptr, "elsewhere", ERROR_WRITE_PROTECT,
         [](const fs::path&, const fs::path& elsewhere) {
             EXPECT_EQ(read_text(elsewhere / "real.reg"), good());
             EXPECT_EQ(entries(elsewhere), (std::vector<std::string>{"real.reg"}));
         }},
        {"FolderInAReadOnlyPlace", "a settings folder in a read-only place",
         [](const fs::path& home, const fs::path&) { write_text(home / "Pellax.reg", good()); },
         75, nullptr, "horavelle", ERROR_WRITE_PROTECT,
         [](const fs::path& home, const fs::path&) { EXPECT_EQ(read_text(home / "Pellax.reg"), good()); }},
        {"LinkInALoop", "a link that leads round in a loop",
         [](const fs::path& home, const fs::path&) {
             fs::create_symlink("Loop.reg", home / "Pellax.reg");
             fs::create_symlink("Pellax.reg", home / "Loop.reg");
         },
         std::nullopt, nullptr, nullptr, ERROR_IO_DEVICE,
         [](const fs::path& home, const fs::path&) {
             EXPECT_EQ(entries(home), (std::vector<std::string>{"Loop.reg", "Pellax.reg"}));
         }},
        {"BadLineAmongGoodOnes", "a bad line among good ones",
         [](const fs::path& home, const fs::path&) { write_text(home / "Pellax.reg", with_bad_line()); },
         75, "line 5 skipped: bad dword 'zz'", nullptr, std::nullopt,
         [](const fs::path& home, const fs::path&) {
             EXPECT_EQ(read_text(home / "Pellax.reg.bad"), with_bad_line());
             holds_unrelated(home);
         }},
        {"BadLineAndAFullDisk", "a bad line, and a disk that is full at the save",
         [](const fs::path& home, const fs::path&) { write_text(home / "Pellax.reg", with_bad_line()); },
         75, "line 5 skipped", nullptr, ERROR_DISK_FULL,
         [](const fs::path& home, const fs::path&) {
             EXPECT_EQ(read_text(home / "Pellax.reg"), with_bad_line());
             EXPECT_FALSE(fs::exists(home / "Pellax.reg.bad"));
             // Once there is room, the values that could be read carry over.
             fs::remove(home / "filler");
             auto saved = save_face_settings("Pellax", table, chosen_settings(), RegistryKey::current_user(home));
             EXPECT_TRUE(saved) << saved.error().message();
             EXPECT_EQ(read_text(home / "Pellax.reg.bad"), with_bad_line());
             EXPECT_EQ(load_face_settings("Pellax", table, RegistryKey::current_user(home)).number("size"), 60);
             holds_unrelated(home);
         },
         Setting::full_disk},
        {"ReadOnlyFileWithABadLine", "a read-only file with a bad line",
         [](const fs::path& home, const fs::path&) {
             write_text(home / "Pellax.reg", with_bad_line());
             fs::permissions(home / "Pellax.reg", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         75, "line 5 skipped", nullptr, ERROR_ACCESS_DENIED,
         [](const fs::path& home, const fs::path&) {
             EXPECT_EQ(read_text(home / "Pellax.reg"), with_bad_line());
             EXPECT_EQ(fs::status(home / "Pellax.reg").permissions(),
                       fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             EXPECT_EQ(entries(home), (std::vector<std::string>{"Pellax.reg"}));
         },
         Setting::ordinary_user},
        {"StrayBackslashAfterAHexList", "a stray backslash after a hex list",
         [](const fs::path& home, const fs::path&) { write_text(home / "Pellax.reg", stray_backslash()); },
         75, "line 4 skipped", nullptr, std::nullopt,
         [](const fs::path& home, const fs::path&) {
             EXPECT_EQ(read_text(home / "Pellax.reg.bad"), stray_backslash());
             holds_unrelated(home);
         }},
        {"CommentEndingInABackslash", "a comment that ends in a backslash",
         [](const fs::path& home, const fs::path&) {
             write_text(home / "Pellax.reg", std::string(head) + "; was \"x\"=hex:01,\\\n\"size\"=dword:00000050\n"
                                                                "\"unrelated\"=\"kept\"\n");
         },
         80, nullptr, nullptr, std::nullopt,
         [](const fs::path& home, const fs::path&) {
             EXPECT_EQ(entries(home), (std::vector<std::string>{"Pellax.reg"}));
             holds_unrelated(home);
         }},
        {"Utf16WithAByteOrderMark", "a file in UTF-16LE with a byte-order mark, as regedit writes it",
         [](const fs::path& home, const fs::path&) {
             write_text(home / "Pellax.reg",
                        in_utf16le(u"Windows Registry Editor Version 5.00\r\n\r\n"
                                   u"[HKEY_CURRENT_USER\\Software\\Horavelle\\Pellax]\r\n"
                                   u"\"size\"=dword:0000004b\r\n\"unrelated\"=\"caf\u00e9\"\r\n"));
         },
         75, nullptr, nullptr, std::nullopt,
         [](const fs::path& home, const fs::path&) {
             EXPECT_EQ(entries(home), (std::vector<std::string>{"Pellax.reg"}));
             // Written back as the store writes every file.
             EXPECT_EQ(read_text(home / "Pellax.reg"),
                       std::string(head) + "\"size\"=dword:0000003c\n\"unrelated\"=\"caf\xC3\xA9\"\n");
         }},
        {"SaveLargerThanASettingsFile", "a save that would make the file larger than a settings file may be",
         [](const fs::path& home, const fs::path&) { write_text(home / "Pellax.reg", near_limit()); },
         std::nullopt, nullptr, nullptr, ERROR_FILE_TOO_LARGE,
         [](const fs::path& home, const fs::path&) {
             // Compared without printing 4 MiB when they differ.
             EXPECT_TRUE(read_text(home / "Pellax.reg") == near_limit()) << "the settings file changed";
             EXPECT_EQ(entries(home), (std::vector<std::string>{"Pellax.reg"}));
         }},
        {"BlankLinesWithLittleMemory", "4 MiB of blank lines, read with little memory",
         [](const fs::path& home, const fs::path&) { write_text(home / "Pellax.reg", blank_lines()); },
         75, nullptr, nullptr, std::nullopt,
         [](const fs::path& home, const fs::path&) {
             EXPECT_EQ(entries(home), (std::vector<std::string>{"Pellax.reg"}));
         },
         Setting::little_memory},
        {"BadLinesWithLittleMemory", "4 MiB of bad lines, read with little memory",
         [](const fs::path& home, const fs::path&) { write_text(home / "Pellax.reg", bad_lines()); },
         75, "line 5 skipped: expected a value name", nullptr, std::nullopt,
         [](const fs::path& home, const fs::path&) {
             EXPECT_EQ(entries(home), (std::vector<std::string>{"Pellax.reg", "Pellax.reg.bad"}));
         },
         Setting::little_memory},
        {"TwoUnreadableFilesInTurn", "two unreadable files in turn",
         [](const fs::path& home, const fs::path&) {
             write_text(home / "Pellax.reg", "first " + garbage());
             ASSERT_TRUE(save_face_settings("Pellax", table, SettingsMap{}, RegistryKey::current_user(home)));
             write_text(home / "Pellax.reg", "second " + garbage());
         },
         std::nullopt, nullptr, nullptr, std::nullopt,
         [](const fs::path& home, const fs::path&) {
             EXPECT_EQ(read_text(home / "Pellax.reg.bad"), "first " + garbage());
             EXPECT_EQ(read_text(home / "Pellax.reg.bad.1"), "second " + garbage());
         }},
        {"TemporariesOfCutOffSaves", "temporaries left by saves that were cut off",
         [](const fs::path& home, const fs::path&) {
             write_text(home / "Pellax.reg", good());
             write_text(home / fmt::format("Pellax.reg.tmp{}", ended()), "half a fi");
             write_text(home / fmt::format("Pellax.reg.tmp{}-7", ended()), std::string(head));
             // A save still running in a live process keeps its temporary.
             write_text(home / fmt::format("Pellax.reg.tmp{}-999999", ::getpid()), std::string(head));
             // Names that only look alike are not the store's.
             write_text(home / "Pellax.reg.tmpfile", "mine");
             write_text(home / fmt::format("Other.reg.tmp{}", ended()), "other");
         },
         75, nullptr, nullptr, std::nullopt,
         [](const fs::path& home, const fs::path&) {
             EXPECT_EQ(entries(home), (std::vector<std::string>{fmt::format("Other.reg.tmp{}", ended()), "Pellax.reg",
                                                                fmt::format("Pellax.reg.tmp{}-999999", ::getpid()),
                                                                "Pellax.reg.tmpfile"}));
         }},
    };
}

class SettingsStoreFault : public ::testing::TestWithParam<FaultCase> {};

// Each case alone: one that cannot run here is skipped, and says why, while the others count.
TEST_P(SettingsStoreFault, CostsOnlyWhatItTouches) {
    const FaultCase& c = GetParam();
    const horavelle_test::TempFolder base("horavelle-faults");
    const horavelle_test::HangGuard guard(240);  // a load that blocks fails the test instead of hanging it
    const fs::path place = base.path() / "case";
    fs::create_directories(place / "horavelle");
    fs::create_directories(place / "elsewhere");
    if (auto cannot = run_case_in_setting(c, place)) GTEST_SKIP() << "cannot run here: " << c.what << ": " << *cannot;
}

INSTANTIATE_TEST_SUITE_P(Every, SettingsStoreFault, ::testing::ValuesIn(fault_cases()),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// Two processes that save at once keep every value either of them writes, as separate
// registry values would: an option that both write ends with one of their values, never
// with the value that was there before, and an option only one writes keeps its value.
TEST(SettingsStoreFaults, TwoProcessesSavingAtOnceLoseNothing) {
    const horavelle_test::TempFolder temp("horavelle-together");
    const fs::path& home = temp.path();
    const horavelle_test::HangGuard guard(240);  // a save that never ends fails the test instead of hanging it

    // Options both processes write, then options each writes alone.
    constexpr int shared = 20, own = 20;
    std::vector<std::string> names;
    for (int i = 0; i < shared; ++i) names.push_back(fmt::format("shared{}", i));
    for (int i = 0; i < own; ++i) names.push_back(fmt::format("first{}", i));
    for (int i = 0; i < own; ++i) names.push_back(fmt::format("second{}", i));
    auto spec = [](const std::string& name) { return OptionSpec{name, name, OptionValue::number(0), 0, 1000}; };
    std::vector<OptionSpec> all, first, second;
    for (int i = 0; i < shared + 2 * own; ++i) {
        all.push_back(spec(names[i]));
        if (i < shared + own) first.push_back(spec(names[i]));
        if (i < shared || i >= shared + own) second.push_back(spec(names[i]));
    }
    auto everywhere = [](const std::vector<OptionSpec>& options, int value) {
        SettingsMap map;
        for (const OptionSpec& option : options) map.insert(option.key, OptionValue::number(value));
        return map;
    };

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(fmt::format("round {}", round));
        ASSERT_TRUE(save_face_settings("Pellax", all, everywhere(all, 1), RegistryKey::current_user(home)));
        // Both start when the pipe closes.
        int start[2];
        ASSERT_EQ(::pipe(start), 0);
        std::fflush(nullptr);
        std::vector<pid_t> savers;
        for (const auto* options : {&first, &second}) {
            const int value = options == &first ? 300 : 400;
            const pid_t child = ::fork();
            if (child == 0) {
                const horavelle_test::HangGuard child_guard(240);
                ::close(start[1]);
                char byte;
                while (::read(start[0], &byte, 1) < 0 && errno == EINTR) {
                }
                auto saved = save_face_settings("Pellax", *options, everywhere(*options, value),
                                                RegistryKey::current_user(home));
                if (!saved) std::fprintf(stderr, "%s\n", saved.error().message().c_str());
                std::fflush(nullptr);
                ::_exit(saved ? 0 : 1);
            }
            savers.push_back(child);
        }
        ::close(start[0]);
        ::close(start[1]);
        for (pid_t saver : savers) {
            int status = 0;
            ASSERT_EQ(::waitpid(saver, &status, 0), saver);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed, status " << status;
        }

        const SettingsMap stored = load_face_settings("Pellax", all, RegistryKey::current_user(home));
        for (int i = 0; i < shared + 2 * own; ++i) {
            const std::optional<std::int32_t> value = stored.number(names[i]);
            if (i < shared) {
                EXPECT_TRUE(value == 300 || value == 400) << names[i] << " is " << value.value_or(-1);
            } else {
                EXPECT_EQ(value, i < shared + own ? 300 : 400) << names[i];
            }
        }
        EXPECT_EQ(entries(home), (std::vector<std::string>{"Pellax.reg"}));
    }
}

}  // namespace
