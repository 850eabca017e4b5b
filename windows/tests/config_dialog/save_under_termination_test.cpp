// A save that has begun completes when SIGTERM comes during it; the signal is
// acted on right after. The save runs in a child process and waits for a lock
// that the test holds, so the signal comes while it runs.
#include "config_dialog/mode/settings_mode.hpp"

#include "builtin_face/builtin_face.hpp"
#include "settings_store/settings_store.hpp"
#include "support/flock_waiters.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace horavelle_windows::config_dialog;
using horavelle_core::settings::OptionValue;
using horavelle_core::settings::Rgb;
using horavelle_core::settings::SettingsMap;
using horavelle_platform::registry::RegistryKey;
namespace builtin = horavelle_windows::builtin_face;
using namespace std::chrono_literals;

const DialogFace pellax{builtin::BUILTIN_FACE_NAME, builtin::FACE_VERSION, builtin::FACE_LEGAL_NOTICE,
                        builtin::BUILTIN_FACE_OPTIONS};

// Only a process that hangs takes this long.
constexpr auto HANG_LIMIT = 60s;

// Every option, each a change of the file of its own.
SettingsMap every_option() {
    SettingsMap chosen;
    chosen.insert("seconds", OptionValue::boolean(false));
    chosen.insert("glass", OptionValue::boolean(true));
    chosen.insert("color", OptionValue::color(Rgb{0, 255, 0}));
    chosen.insert("size", OptionValue::number(60));
    return chosen;
}

// The settings-dialog mode with a dialog that confirms `every_option()` at once.
[[noreturn]] void save_in_child(const std::filesystem::path& folder, bool with_other_thread, int held_lock) {
    ::alarm(std::chrono::duration_cast<std::chrono::seconds>(HANG_LIMIT).count());
    // The lock belongs to the open file, which the child shares: only the test holds it.
    ::close(held_lock);
    if (with_other_thread) {
        // As the dialog's toolkit leaves them: a thread that does not block the signals.
        std::thread([] {
            for (;;) ::pause();
        }).detach();
    }
    const int status = run_settings_dialog_mode(
        pellax, [](const DialogFace&, const SettingsMap&) -> DialogResult { return every_option(); },
        RegistryKey::current_user(folder));
    ::_exit(status);
}

std::string describe(int status) {
    if (WIFSIGNALED(status)) return std::string("ended by ") + strsignal(WTERMSIG(status));
    return "ended with status " + std::to_string(WEXITSTATUS(status));
}

TEST(SaveUnderTermination, CompletesAndTheSignalEndsTheProcessAfterIt) {
    const struct {
        std::string name;
        bool with_other_thread;
    } cases[] = {
        {"the main thread alone", false},
        {"with a thread that takes signals", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const horavelle_test::TempFolder temp("horavelle-save-signal");
        // Another program's save holds the lock: the child's save waits at its first change.
        const auto lock = temp.path() / "Pellax.reg.lock";
        const int held = ::open(lock.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        struct stat lock_file {};
        ASSERT_EQ(::fstat(held, &lock_file), 0);

        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) save_in_child(temp.path(), c.with_other_thread, held);

        const auto deadline = std::chrono::steady_clock::now() + HANG_LIMIT;
        while (!horavelle_test::someone_waits_for(lock_file.st_ino) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        ::kill(child, SIGTERM);
        ::close(held);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << describe(status);
        EXPECT_EQ(horavelle_windows::settings_store::load_face_settings("Pellax", pellax.options,
                                                                        RegistryKey::current_user(temp.path())),
                  every_option());
    }
}

}  // namespace
