#pragma once
// Which of the four modes a command line asks for.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace horavelle_windows::command_line {

enum class Mode : std::uint8_t {
    Screensaver,     // full screen with the built-in face
    SettingsDialog,  // the built-in face's settings
    Preview,         // inside the window whose handle follows
    FaceFile,        // full screen with the face file named first
};

// "Screensaver", "SettingsDialog", "Preview" or "FaceFile".
std::string_view mode_name(Mode mode);

// Whether something exists at the path (a file, a folder, anything).
using PathExists = std::function<bool(const std::string& path)>;

// `arguments` is the command line after the program name. No argument: the
// screen saver. Otherwise the first argument up to its first ':' in lower case
// picks "/s" or "-s" (screen saver), "/c" or "-c" (settings) and "/p" or "-p"
// (preview). Anything else is a face file when it ends in ".svg" or ".swf" as
// typed, or when it names an existing path; otherwise the screen saver.
Mode choose_mode(std::span<const std::string> arguments, const PathExists& path_exists);

// The same, asking the file system.
Mode choose_mode(std::span<const std::string> arguments);

// The file system's answer: true when the path's status (links followed) can be read.
bool path_exists_on_disk(const std::string& path);

}  // namespace horavelle_windows::command_line
