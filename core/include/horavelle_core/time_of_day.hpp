#pragma once
// The local time of day handed to faces and formulas.

#include <cstdint>

namespace horavelle_core {

struct TimeOfDay {
    std::uint32_t hour = 0;         // 0 to 23
    std::uint32_t minute = 0;       // 0 to 59
    std::uint32_t second = 0;       // 0 to 59
    std::uint32_t millisecond = 0;  // 0 to 999

    friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

}  // namespace horavelle_core
