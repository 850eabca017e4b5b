/*
 * Turns window events and event loop errors into text, the event by its place in the variant and
 * the error as its kind around the quoted message.
 */
#include "horavelle_platform/window.hpp"

#include <array>

namespace horavelle_platform::window {

std::string_view event_name(const WindowEvent& event) {
    // Must keep the order of WindowEvent's alternatives, since the index picks the name.
    static constexpr std::array<std::string_view, std::variant_size_v<WindowEvent>> names{
        "Resized", "CloseRequested", "Destroyed", "KeyboardInput", "CursorMoved",
        "MouseWheel", "MouseInput", "Touch", "RedrawRequested"};
    return names[event.index()];
}

std::string EventLoopError::debug_form() const {
    std::string out;
    switch (kind) {
    case Kind::NotSupported: out = "NotSupported("; break;
    case Kind::Os: out = "Os("; break;
    case Kind::AlreadyRun: out = "AlreadyRun("; break;
    }
    out += debug_quoted(message);
    out += ')';
    return out;
}

}  // namespace horavelle_platform::window
