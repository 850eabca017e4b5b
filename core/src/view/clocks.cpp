/*
 * Supplies the time sources of the clock view and turns a wall time into local hours, minutes,
 * seconds and milliseconds. The conversion splits the instant into whole seconds for localtime_r
 * and a remainder for the milliseconds. Clocks::system bundles the steady clock, the system clock
 * and this conversion as three callables.
 */
#include "horavelle_core/view/clocks.hpp"

#include <algorithm>
#include <ctime>

namespace horavelle_core::view {

TimeOfDay local_time_of_day(WallTime instant) {
    using namespace std::chrono;
    const auto since_epoch = instant.time_since_epoch();
    auto whole = duration_cast<seconds>(since_epoch);
    // At -0.25 s the cast gives 0, which is later than the instant; stepping back to -1 leaves a
    // remainder of 750 ms instead of a negative one.
    if (whole > since_epoch) whole -= seconds(1);  // before 1970 the cast rounds towards zero
    const auto nanos = duration_cast<nanoseconds>(since_epoch - whole).count();
    const std::time_t t = static_cast<std::time_t>(whole.count());
    std::tm local{};
    // A time the system cannot convert yields a default TimeOfDay rather than an error.
    if (::localtime_r(&t, &local) == nullptr) return {};
    TimeOfDay time;
    time.hour = static_cast<std::uint32_t>(local.tm_hour);
    time.minute = static_cast<std::uint32_t>(local.tm_min);
    // A leap second reads as 60 on some systems; the face sees 59.999.
    if (local.tm_sec > 59) {
        time.second = 59;
        time.millisecond = 999;
        return time;
    }
    time.second = static_cast<std::uint32_t>(local.tm_sec);
    time.millisecond = std::min<std::uint32_t>(static_cast<std::uint32_t>(nanos / 1'000'000), 999);
    return time;
}

TimeOfDay local_time_of_day() { return local_time_of_day(std::chrono::system_clock::now()); }

Clocks Clocks::system() {
    return Clocks{[] { return std::chrono::steady_clock::now(); }, [] { return std::chrono::system_clock::now(); },
                  [] { return local_time_of_day(); }};
}

}  // namespace horavelle_core::view
