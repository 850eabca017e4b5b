#pragma once
// Test helper: part of a test run in a forked child process, for what must not
// outlast it in the test's own process (another user id, a memory limit). The
// child tells the parent how it ended through a pipe: its checks passed, some
// failed, or it found that it cannot run here, and why.

#include "support/hang_guard.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace horavelle_test {

namespace detail {

// The current test's failed checks so far, in this process.
inline int failed_checks() {
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int failed = 0;
    for (int i = 0; i < result->total_part_count(); ++i) failed += result->GetTestPartResult(i).failed() ? 1 : 0;
    return failed;
}

inline void write_all(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return;
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace detail

// Runs `body` in a child process. The body gives why it cannot run here, or none
// when it ran: that reason is what this gives back, for the test to skip with. The
// child prints its failed checks as they happen, and any of them, an exception, or
// a child that ends early or hangs for `hang_seconds` fails the test here.
inline std::optional<std::string> in_child(const std::function<std::optional<std::string>()>& body,
                                           unsigned hang_seconds = 240) {
    int answer[2];
    if (::pipe(answer) != 0) return std::string("no pipe: ") + std::strerror(errno);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(answer[0]);
        ::close(answer[1]);
        return std::string("no child process: ") + std::strerror(error);
    }
    if (child == 0) {
        ::close(answer[0]);
        const HangGuard guard(hang_seconds);
        const int before = detail::failed_checks();
        std::optional<std::string> cannot;
        // Caught here: left to the test framework, it would go on to run the other
        // tests in this process too.
        try {
            cannot = body();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "exception: " << e.what();
        } catch (...) {
            ADD_FAILURE() << "an exception";
        }
        std::fflush(nullptr);
        // 'y': ran and passed; 'n': ran and failed; 's' and a reason: cannot run here.
        if (detail::failed_checks() != before) {
            detail::write_all(answer[1], "n");
        } else if (cannot) {
            detail::write_all(answer[1], "s" + *cannot);
        } else {
            detail::write_all(answer[1], "y");
        }
        ::_exit(0);
    }
    ::close(answer[1]);
    std::string said;
    char buffer[256];
    for (ssize_t n; (n = ::read(answer[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        said.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(answer[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (said.empty()) {
        ADD_FAILURE() << "the case's process ended early, "
                      << (WIFSIGNALED(status) ? std::string("by signal ") + strsignal(WTERMSIG(status))
                                              : "status " + std::to_string(status));
        return std::nullopt;
    }
    if (said.front() == 's') return said.substr(1);
    EXPECT_EQ(said, "y") << "the case failed in its own process (see above)";
    return std::nullopt;
}

}  // namespace horavelle_test
