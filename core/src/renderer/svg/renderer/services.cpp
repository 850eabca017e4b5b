// The local time of day.

#include "horavelle_core/renderer/svg/renderer.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace horavelle_core::renderer::svg::renderer {

// Reads the system clock once and splits it into local hour, minute, second and millisecond, so
// that all four fields belong to the same instant.
TimeOfDay read_local_time() {
    const auto now = std::chrono::system_clock::now();
    const auto since_epoch = now.time_since_epoch();
    // Floor keeps the remainder from being negative even before the epoch: 12.345 s gives 12 s and
    // 345,000,000 ns, which becomes 345 ms below.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(since_epoch);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds).count();
    const std::time_t t = static_cast<std::time_t>(seconds.count());
    std::tm local{};
    localtime_r(&t, &local);
    TimeOfDay time;
    time.hour = static_cast<std::uint32_t>(local.tm_hour);
    time.minute = static_cast<std::uint32_t>(local.tm_min);
    // A leap second shows as 60 in tm_sec; the face counts 0..59.
    time.second = static_cast<std::uint32_t>(std::min(local.tm_sec, 59));
    time.millisecond = static_cast<std::uint32_t>(std::min<long long>(nanos / 1'000'000, 999));
    return time;
}

}  // namespace horavelle_core::renderer::svg::renderer
