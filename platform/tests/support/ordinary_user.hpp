#pragma once
// Test helper: part of a test run as an ordinary user, to whom file modes apply.
// Root runs it in a child process as the user nobody, after handing the test's
// folder and everything in it to that user; anyone else runs it as they are.

#include "support/in_child.hpp"

#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace horavelle_test {

// Runs `body` as an ordinary user who owns `place` and what it holds; gives why
// it cannot run, as `in_child` does. `place`'s parent is opened to others.
inline std::optional<std::string> as_ordinary_user(const std::filesystem::path& place,
                                                   const std::function<std::optional<std::string>()>& body) {
    if (::geteuid() != 0) return body();
    constexpr uid_t nobody = 65534;
    namespace fs = std::filesystem;
    fs::permissions(place.parent_path(), fs::perms::others_exec, fs::perm_options::add);
    for (const auto& entry : fs::recursive_directory_iterator(place)) ::lchown(entry.path().c_str(), nobody, nobody);
    ::lchown(place.c_str(), nobody, nobody);
    return in_child([&]() -> std::optional<std::string> {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
            return std::string("cannot become the user nobody: ") + std::strerror(errno);
        }
        return body();
    });
}

}  // namespace horavelle_test
