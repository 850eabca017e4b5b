#pragma once
// What the clock runtime sees of a drawn face and of its window.
//
//   ClockFace    a face that draws itself for a time of day (the SVG clock
//                renderer, the message face, a native face).
//   ClockWindow  the window as the faces see it; shared, thread-safe count.
//   FaceError    why a face could not be built: no usable GPU (the runtime then
//                shows the message face) or any other failure (the runtime ends).

#include "horavelle_core/time_of_day.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

struct SDL_Window;

namespace horavelle_core::renderer {

using Instant = std::chrono::steady_clock::time_point;

// A width and height in physical pixels.
struct WindowSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// The window a face draws into. The runtime makes it from its own window and
// hands a shared reference to every face builder, which keeps its own.
class ClockWindow {
public:
    virtual ~ClockWindow() = default;

    // The native window for a GPU surface or a software presenter (the SDL
    // window). Refused with a message on any thread but the window's own. A
    // window that has no native window (tests on the recording GPU back end)
    // gives null.
    virtual std::expected<SDL_Window*, std::string> window_handle() const = 0;
    // The native display's window id (the X11 window of the client area), when
    // the window lives on X11.
    virtual std::optional<std::uint64_t> display_handle() const = 0;
    // The client area in physical pixels.
    virtual WindowSize inner_size() const = 0;
    // Physical pixels per logical pixel.
    virtual double scale_factor() const = 0;
    // Asks the event loop for a frame soon, waking it if it sleeps. Any thread
    // may call it while the window lives.
    virtual void request_redraw() = 0;
};

using SharedClockWindow = std::shared_ptr<ClockWindow>;

// A drawn face. Used on the event-loop thread only.
class ClockFace {
public:
    virtual ~ClockFace() = default;

    // Draws one frame for this time of day; problems are the face's own to log.
    virtual void render(const TimeOfDay& time) = 0;
    // The client area now has this size in physical pixels (a side of 0 is ignored).
    virtual void resize(std::uint32_t width, std::uint32_t height) = 0;
    // When the face wants its next frame (an animation in progress); none when
    // the regular updates are enough.
    virtual std::optional<Instant> next_wake_up() const = 0;
};

enum class FaceErrorKind : std::uint8_t {
    // No graphics adapter, or no drawing surface for the window.
    NoGpu = 0,
    // Any other failure to build the face.
    Failed = 1,
};

struct FaceError {
    FaceErrorKind kind = FaceErrorKind::Failed;
    // The text form of the error: only the message is ever shown.
    std::string message;

    static FaceError no_gpu(std::string message) { return {FaceErrorKind::NoGpu, std::move(message)}; }
    static FaceError failed(std::string message) { return {FaceErrorKind::Failed, std::move(message)}; }
    friend bool operator==(const FaceError&, const FaceError&) = default;
};

}  // namespace horavelle_core::renderer
