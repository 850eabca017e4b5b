#pragma once
// Finding a Qt platform that can show windows before a QApplication exists: Qt
// ends the process when it cannot start its platform, and a settings request
// without a display must fail with a message instead.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace horavelle_windows::config_dialog {

// Reads one environment variable; none when it is not set.
using EnvironmentReader = std::function<std::optional<std::string>(const char* name)>;

EnvironmentReader process_environment();

// The Qt platforms worth trying, in order: QT_QPA_PLATFORM's ';'-separated list
// when set, else Wayland when a Wayland display is named, then X11.
std::vector<std::string> candidate_platforms(const EnvironmentReader& environment);

// The first candidate whose plugin is installed and whose display can be
// reached (the whole entry, options after ':' included), or why none can.
std::expected<std::string, std::string> find_display_platform(const EnvironmentReader& environment);

}  // namespace horavelle_windows::config_dialog
