// The thread that takes SIGINT and SIGTERM: the close request first, then the
// end of the process when its main thread does not end it. Each case runs in a
// process of its own (a death test), whose main thread sends itself the signals.
#include "startup/termination_watch.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <signal.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using horavelle_windows::startup::watch_termination_signals;

// The status of an end without waiting, told apart from every other way out.
constexpr int FALLBACK_STATUS = 3;
// The status of a main thread that ends the process itself on the close request.
constexpr int OWN_STATUS = 7;
// Only a case that hangs lasts this long: its process then ends by SIGALRM.
constexpr unsigned HANG_SECONDS = 60;

std::atomic<bool> close_requested{false};

void wait_for_the_close_request() {
    while (!close_requested.load()) std::this_thread::sleep_for(1ms);
}

struct SignalCase {
    std::string name;
    int signal;
    int second_signal;  // 0: none; sent once the close request came
    std::chrono::milliseconds grace;
    bool main_thread_ends_it;  // on the close request, with its own status
    int status;
};

// A main thread that never comes back (as one building a face for minutes) or
// one that ends the process itself when asked to close.
[[noreturn]] void run_case(const SignalCase& c) {
    ::alarm(HANG_SECONDS);
    auto watching = watch_termination_signals(
        {.grace = c.grace, .status = FALLBACK_STATUS, .request_close = [] { close_requested = true; }});
    if (!watching) {
        std::fprintf(stderr, "%s\n", watching.error().c_str());
        std::_Exit(100);
    }
    ::kill(::getpid(), c.signal);
    if (c.main_thread_ends_it) {
        wait_for_the_close_request();
        std::_Exit(OWN_STATUS);
    }
    if (c.second_signal != 0) {
        wait_for_the_close_request();
        ::kill(::getpid(), c.second_signal);
    }
    for (;;) ::pause();
}

TEST(TerminationWatch, AsksToCloseThenEndsAProcessWhoseMainThreadDoesNot) {
    const SignalCase cases[] = {
        {"SIGTERM, main thread stuck", SIGTERM, 0, 100ms, false, FALLBACK_STATUS},
        {"SIGINT, main thread stuck", SIGINT, 0, 100ms, false, FALLBACK_STATUS},
        // The grace is never waited out: the main thread's own end comes first.
        {"main thread ends it when asked", SIGTERM, 0, 1h, true, OWN_STATUS},
        // Nobody waits out the grace a second time.
        {"a second signal ends it at once", SIGTERM, SIGINT, 1h, false, FALLBACK_STATUS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(run_case(c), ::testing::ExitedWithCode(c.status), "");
    }
}

}  // namespace
