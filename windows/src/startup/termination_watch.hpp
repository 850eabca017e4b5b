#pragma once
// SIGINT and SIGTERM in the clock modes: the windows are asked to close, and a
// process that has not ended a short time later is ended without waiting for
// what its threads are doing (a face still being built on the main thread, a
// slow frame, a worker inside the drawing library).

#include <chrono>
#include <expected>
#include <functional>
#include <string>

namespace horavelle_windows::startup {

// How long the process has after the signal to end the ordinary way. A main
// thread in its loop takes the close request within a few milliseconds, even on
// a busy machine. The rest of a quarter of a second is for ending the process
// without it: on a machine with more work than cores the system takes tens of
// milliseconds, up to a hundred and more, to schedule each thread of the
// process once more to end it, a busy main thread last.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer builds run several times slower and end with a leak check, which
// an end without waiting skips: there the ordinary end gets the time it takes.
inline constexpr std::chrono::milliseconds TERMINATION_GRACE{3000};
#else
inline constexpr std::chrono::milliseconds TERMINATION_GRACE{100};
#endif

struct TerminationWatch {
    std::chrono::milliseconds grace = TERMINATION_GRACE;
    // The process's exit status when it is ended without waiting.
    int status = 0;
    // Called on the watching thread at the first signal, to ask the windows to close.
    std::function<void()> request_close;
};

// Blocks SIGINT and SIGTERM in the calling thread and starts a thread that waits
// for them. Call it on the main thread before any other thread exists: every
// thread made later inherits the blocked signals, so only the watching thread
// takes them, whatever the others do. At the first signal it calls
// `request_close`; when the process has not ended `grace` later, or at a second
// signal, it flushes the standard streams and ends the process with `status`.
// It gives an error, the signals left as they were, when no thread can be started.
std::expected<void, std::string> watch_termination_signals(TerminationWatch watch);

}  // namespace horavelle_windows::startup
