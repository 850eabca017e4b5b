#include "command_line/mode.hpp"

#include <array>
#include <filesystem>
#include <system_error>

namespace horavelle_windows::command_line {

namespace {

// The part of the first argument that names a switch, in lower case. Only
// ASCII letters need lowering here: the answer matters only when it is one of
// the six two-byte switches, and no character outside ASCII lower-cases to
// '/', '-', 's', 'c' or 'p' (the Kelvin sign, which lowers to 'k', is the only
// one that lowers to ASCII at all).
std::string switch_text(std::string_view argument) {
    std::string text(argument.substr(0, argument.find(':')));
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool names_face_file(const std::string& argument) {
    return argument.size() >= 4 && (argument.ends_with(".svg") || argument.ends_with(".swf"));
}

}  // namespace

std::string_view mode_name(Mode mode) {
    static constexpr std::array<std::string_view, 4> names{"Screensaver", "SettingsDialog", "Preview", "FaceFile"};
    return names[static_cast<std::size_t>(mode)];
}

Mode choose_mode(std::span<const std::string> arguments, const PathExists& path_exists) {
    if (arguments.empty()) return Mode::Screensaver;
    const std::string& first = arguments.front();
    const std::string text = switch_text(first);
    if (text == "/s" || text == "-s") return Mode::Screensaver;
    if (text == "/c" || text == "-c") return Mode::SettingsDialog;
    if (text == "/p" || text == "-p") return Mode::Preview;
    if (names_face_file(first)) return Mode::FaceFile;
    if (path_exists(first)) return Mode::FaceFile;
    return Mode::Screensaver;
}

Mode choose_mode(std::span<const std::string> arguments) { return choose_mode(arguments, path_exists_on_disk); }

bool path_exists_on_disk(const std::string& path) {
    if (path.empty()) return false;
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    return !error && std::filesystem::exists(status);
}

}  // namespace horavelle_windows::command_line
