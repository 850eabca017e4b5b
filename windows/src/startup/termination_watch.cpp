#include "startup/termination_watch.hpp"

#include "horavelle_platform/log.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <semaphore>
#include <system_error>
#include <thread>
#include <utility>

#include <pthread.h>
#include <signal.h>
#include <time.h>

namespace horavelle_windows::startup {

namespace {

constexpr horavelle_platform::log::Target logger{"horavelle_windows"};

// How long the last log line may take before the process ends without it.
constexpr std::chrono::milliseconds LAST_LINE_WAIT{10};

sigset_t termination_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

// What the standard streams still buffer, unless another thread is inside one
// of them: the process ends now, whatever that thread is doing. (The log itself
// writes every line at once and holds nothing back.)
void flush_standard_streams() {
    for (FILE* stream : {stdout, stderr}) {
        if (ftrylockfile(stream) != 0) continue;
        fflush_unlocked(stream);
        funlockfile(stream);
    }
}

// The end of the process without waiting. Its log line may wait for a writer
// that is stuck (a terminal on hold, a pipe nobody reads) and holds the log: a
// thread of its own writes it and ends the process, and the process ends a
// moment later whether the line got through or not. That thread is made at the
// start, while nothing else runs: made at the end, a thread can wait long for
// the memory map that the busy threads hold.
class ProcessEnd {
public:
    ProcessEnd(int status, std::chrono::milliseconds grace) : status_(status), grace_(grace) {
        try {
            std::thread([this] { write_last_line_and_end(); }).detach();
            last_line_ = true;
        } catch (const std::system_error&) {
            // No thread for the line: the process ends without it.
        }
    }

    [[noreturn]] void now(bool second_signal) {
        if (last_line_) {
            second_signal_ = second_signal;
            go_.release();
            std::this_thread::sleep_for(LAST_LINE_WAIT);
        }
        flush_standard_streams();
        std::_Exit(status_);
    }

private:
    [[noreturn]] void write_last_line_and_end() {
        go_.acquire();
        if (second_signal_) {
            logger.info("A second termination signal: the process ends without waiting for the windows");
        } else {
            logger.info("The process did not end within {} ms of the termination signal: it ends without waiting "
                        "for what is in progress",
                        grace_.count());
        }
        flush_standard_streams();
        std::_Exit(status_);
    }

    const int status_;
    const std::chrono::milliseconds grace_;
    bool last_line_ = false;
    // Set before `go_` is released, which makes it visible to the line's thread.
    bool second_signal_ = false;
    std::binary_semaphore go_{0};
};

[[noreturn]] void wait_for_signals(const TerminationWatch& watch, const sigset_t& signals) {
    ProcessEnd end(watch.status, watch.grace);
    int first = 0;
    while (sigwait(&signals, &first) != 0) {
    }
    const auto deadline = std::chrono::steady_clock::now() + watch.grace;
    if (watch.request_close) watch.request_close();
    bool second = false;
    for (;;) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) break;
        const auto whole = std::chrono::floor<std::chrono::seconds>(left);
        const timespec wait{static_cast<time_t>(whole.count()),
                            static_cast<long>(std::chrono::nanoseconds(left - whole).count())};
        if (sigtimedwait(&signals, nullptr, &wait) > 0) {
            second = true;
            break;
        }
        if (errno != EINTR) break;  // the grace is over
    }
    end.now(second);
}

}  // namespace

std::expected<void, std::string> watch_termination_signals(TerminationWatch watch) {
    const sigset_t signals = termination_signals();
    sigset_t previous;
    if (const int failed = pthread_sigmask(SIG_BLOCK, &signals, &previous); failed != 0) {
        return std::unexpected(fmt::format("cannot block the termination signals: {}", std::strerror(failed)));
    }
    try {
        std::thread([watch = std::move(watch), signals] { wait_for_signals(watch, signals); }).detach();
    } catch (const std::system_error& error) {
        // A signal that came meanwhile is acted on as before.
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return std::unexpected(
            fmt::format("cannot start the thread that waits for termination signals: {}", error.what()));
    }
    return {};
}

}  // namespace horavelle_windows::startup
