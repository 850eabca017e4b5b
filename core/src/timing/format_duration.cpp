#include "horavelle_core/timing.hpp"

#include <fmt/format.h>

#include <cstdint>

namespace horavelle_core::timing {

std::string format_duration(std::chrono::nanoseconds duration) {
    // Elapsed times never go backwards; a negative value would only come from a faulty clock.
    std::uint64_t ns = duration.count() < 0 ? 0 : static_cast<std::uint64_t>(duration.count());

    struct Unit {
        std::uint64_t size;  // in nanoseconds
        int decimals;        // digits below one unit
        const char* name;
    };
    static constexpr Unit units[] = {
        {1'000'000'000, 9, "s"},
        {1'000'000, 6, "ms"},
        {1'000, 3, "\u00b5s"},
    };
    for (const Unit& unit : units) {
        if (ns < unit.size) continue;
        std::string text = fmt::format("{}", ns / unit.size);
        std::uint64_t rest = ns % unit.size;
        if (rest != 0) {
            std::string decimals = fmt::format("{:0{}}", rest, unit.decimals);
            while (decimals.back() == '0') decimals.pop_back();
            text += '.';
            text += decimals;
        }
        return text + unit.name;
    }
    return fmt::format("{}ns", ns);
}

}  // namespace horavelle_core::timing
