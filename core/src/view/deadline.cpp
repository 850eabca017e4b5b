#include "horavelle_core/view.hpp"

#include <algorithm>

namespace horavelle_core::view {

Instant next_redraw_deadline(Instant now, WallTime wall, std::uint64_t interval_ms) {
    using namespace std::chrono;
    const auto since_epoch = duration_cast<milliseconds>(wall.time_since_epoch());
    // A wall clock before 1970 counts as 0; the cast drops the rest of a millisecond.
    const std::uint64_t wall_ms = since_epoch.count() > 0 ? static_cast<std::uint64_t>(since_epoch.count()) : 0;
    const std::uint64_t m = interval_ms == 0 ? 1 : interval_ms;
    const std::uint64_t r = m - wall_ms % m;  // 1 to m
    // Intervals beyond some thirty years are as good as never; capping them
    // keeps the sum inside the monotonic clock's range.
    constexpr std::uint64_t longest_ms = 1'000'000'000'000;
    const auto left = duration_cast<Instant::duration>(milliseconds(std::min(r, longest_ms) + 5));
    if (now.time_since_epoch() > Instant::duration::max() - left) return Instant::max();
    return now + left;
}

}  // namespace horavelle_core::view
