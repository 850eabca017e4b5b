#pragma once
// Why a group could not be drawn alone. Each kind has its own message, so
// that a face's author can tell a group that draws nothing from one that is
// too large, from a lack of memory and from what librsvg or cairo refused.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace horavelle_core::svg::raster::detail {

struct Failure {
    enum class Kind {
        NothingDrawn,  // the group draws nothing (or nothing counted)
        TooLarge,      // a picture of what it draws would be too large to make
        OutOfMemory,   // the memory for a picture could not be had
        Library,       // librsvg or cairo failed
    };
    Kind kind = Kind::NothingDrawn;
    // TooLarge and OutOfMemory: the picture's size; Library: what the library said.
    std::string detail;

    static Failure nothing_drawn() { return {}; }
    static Failure too_large(double width, double height);
    static Failure out_of_memory(std::uint32_t width, std::uint32_t height);
    static Failure library(std::string what) { return {Kind::Library, std::move(what)}; }
};

template <class T>
using Drawing = std::expected<T, Failure>;

// The message of a failure of the group with this id:
// "Element '{}' has no visible area", "Element '{}' is too large to draw at
// this scale ({} pixels)", "Element '{}' cannot be drawn: no memory for a
// picture of {} pixels", "Element '{}' cannot be drawn: {}".
std::string message(const Failure& failure, std::string_view id);

}  // namespace horavelle_core::svg::raster::detail
