#pragma once
// Named stopwatches that log how long each stage of an operation took, and the
// written form of durations used in log lines.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace horavelle_core::timing {

using Instant = std::chrono::steady_clock::time_point;
// Reads a monotonic clock; tests pass their own.
using MonotonicClock = std::function<Instant()>;

// A duration in its largest unit of s, ms, µs and ns in which it is at least 1,
// with every significant decimal and no trailing zeros: "1.5ms", "850.25µs", "0ns".
std::string format_duration(std::chrono::nanoseconds duration);

class StageTimer {
public:
    explicit StageTimer(std::string_view label, MonotonicClock clock = std::chrono::steady_clock::now);

    // Logs "{label}: {stage} took {time since the last lap}" at info level, then
    // restarts the lap; the time spent logging counts towards the next stage.
    void lap(std::string_view stage);
    // Logs "{label}: total {time since the timer was made}"; changes nothing.
    void total() const;

    std::string_view label() const { return label_; }

private:
    std::string_view label_;
    MonotonicClock clock_;
    Instant started_;
    Instant last_;
};

}  // namespace horavelle_core::timing
