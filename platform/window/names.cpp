#include "horavelle_platform/window.hpp"

#include <fmt/format.h>

#include <array>

namespace horavelle_platform::window {

std::string_view event_name(const WindowEvent& event) {
    static constexpr std::array<std::string_view, std::variant_size_v<WindowEvent>> names{
        "Resized", "CloseRequested", "Destroyed", "KeyboardInput", "CursorMoved",
        "MouseWheel", "MouseInput", "Touch", "RedrawRequested"};
    return names[event.index()];
}

std::string EventLoopError::debug_form() const {
    std::string out;
    switch (kind) {
    case Kind::NotSupported: out = "NotSupported(\""; break;
    case Kind::Os: out = "Os(\""; break;
    case Kind::AlreadyRun: out = "AlreadyRun(\""; break;
    }
    for (const char c : message) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default:
            // Nothing that a terminal would take as a control code.
            if (byte < 0x20 || byte == 0x7f) {
                out += fmt::format("\\u{{{:x}}}", byte);
            } else {
                out += c;
            }
        }
    }
    out += "\")";
    return out;
}

}  // namespace horavelle_platform::window
