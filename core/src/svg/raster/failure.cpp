// The messages of the failures of a group drawn alone.

#include "failure.hpp"

#include <fmt/format.h>

namespace horavelle_core::svg::raster::detail {

// The detail holds the bare size, and message() puts the words around it. The sides are doubles
// here because a picture refused for its size may not fit in 32-bit pixel counts.
Failure Failure::too_large(double width, double height) {
    return {Kind::TooLarge, fmt::format("{} x {}", width, height)};
}

Failure Failure::out_of_memory(std::uint32_t width, std::uint32_t height) {
    return {Kind::OutOfMemory, fmt::format("{} x {}", width, height)};
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new Kind. The return after it serves only a value outside the enumeration.
std::string message(const Failure& failure, std::string_view id) {
    switch (failure.kind) {
        case Failure::Kind::NothingDrawn: return fmt::format("Element '{}' has no visible area", id);
        case Failure::Kind::TooLarge:
            return fmt::format("Element '{}' is too large to draw at this scale ({} pixels)", id, failure.detail);
        case Failure::Kind::OutOfMemory:
            return fmt::format("Element '{}' cannot be drawn: no memory for a picture of {} pixels", id,
                               failure.detail);
        case Failure::Kind::Library: return fmt::format("Element '{}' cannot be drawn: {}", id, failure.detail);
    }
    return fmt::format("Element '{}' has no visible area", id);
}

}  // namespace horavelle_core::svg::raster::detail
