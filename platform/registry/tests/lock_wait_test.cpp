// A change that waits for another program's lock keeps no reader of the key waiting.
#include "horavelle_platform/registry.hpp"

#include "support/flock_waiters.hpp"
#include "support/hang_guard.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace horavelle_platform::registry;
namespace fs = std::filesystem;
using horavelle_test::someone_waits_for;

std::optional<std::uint32_t> dword(const std::expected<RegistryValue, OsError>& value) {
    if (!value || value->bytes.size() != 4) return std::nullopt;
    return value->bytes[0] | value->bytes[1] << 8 | value->bytes[2] << 16 | std::uint32_t{value->bytes[3]} << 24;
}

TEST(ChangeLock, AReadOfTheKeyDoesNotWaitWhileAChangeWaitsForAnotherProgram) {
    const horavelle_test::TempFolder temp("horavelle-lock-wait");
    const fs::path& folder = temp.path();
    // Where the read waits for the change, nothing else ends the test.
    const horavelle_test::HangGuard guard(240);

    auto created = RegistryKey::current_user(folder).create_subkey("Software\\Horavelle\\Pellax");
    ASSERT_TRUE(created);
    const RegistryKey& key = created->first;
    ASSERT_TRUE(key.set_dword_value("size", 75));

    // Another program's save holds the lock, through an open file of its own.
    const fs::path lock = folder / "Pellax.reg.lock";
    const int held = ::open(lock.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    struct stat lock_file {};
    ASSERT_EQ(::fstat(held, &lock_file), 0);

    std::expected<void, OsError> changed;
    std::thread saver([&] { changed = key.set_dword_value("size", 60); });
    while (!someone_waits_for(lock_file.st_ino)) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // The read goes on, and sees the value from before the change.
    EXPECT_EQ(dword(key.query_value("size")), 75u);
    EXPECT_EQ(key.value_names(), (std::vector<std::string>{"size"}));

    ::close(held);
    saver.join();
    EXPECT_TRUE(changed) << changed.error().message();
    EXPECT_EQ(dword(key.query_value("size")), 60u);
}

}  // namespace
