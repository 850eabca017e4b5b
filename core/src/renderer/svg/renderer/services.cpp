// Threads for the workers and the local time of day.

#include "horavelle_platform/fatal.hpp"
#include "horavelle_core/renderer/svg/renderer.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <system_error>
#include <thread>

namespace horavelle_core::renderer::svg::renderer {

void spawn_detached(std::move_only_function<void()> job) {
    try {
        std::thread thread([job = std::move(job)]() mutable {
            try {
                // Moved into the frame so that what the job holds (its sender
                // above all) is released before the thread ends, even when the
                // job ends by an exception: the receiver then sees the channel
                // closed without a message.
                auto local = std::move(job);
                local();
            } catch (...) {
            }
        });
        thread.detach();
    } catch (const std::system_error& error) {
        horavelle_platform::fatal(std::string("failed to spawn thread: ") + error.what());
    }
}

TimeOfDay read_local_time() {
    const auto now = std::chrono::system_clock::now();
    const auto since_epoch = now.time_since_epoch();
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
