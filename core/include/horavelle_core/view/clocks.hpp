#pragma once
// The three clocks the runtime reads, injectable so that tests can run the
// schedule at any time they like.

#include "horavelle_core/time_of_day.hpp"

#include <chrono>
#include <functional>

namespace horavelle_core::view {

using Instant = std::chrono::steady_clock::time_point;
using WallTime = std::chrono::system_clock::time_point;

struct Clocks {
    // Monotonic: deadlines, wake-ups and how long things took.
    std::function<Instant()> monotonic;
    // Wall clock: where the update interval's boundaries lie.
    std::function<WallTime()> wall;
    // The local time of day handed to the face.
    std::function<TimeOfDay()> local_time;

    // The system's clocks; local time in the system's time zone.
    static Clocks system();
};

// The system's local time of day now: hour, minute and second of the local
// clock, the millisecond at most 999.
TimeOfDay local_time_of_day();

// The local time of day of a wall-clock instant in the system's time zone.
TimeOfDay local_time_of_day(WallTime instant);

}  // namespace horavelle_core::view
