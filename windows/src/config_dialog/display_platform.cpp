/*
 * Picks a Qt platform by testing each candidate without starting Qt's own platform code. The
 * candidates come from the environment; for each one the plugin is looked up first, then the
 * display it needs, and the first that passes both is returned. Every variable is read through the
 * EnvironmentReader handed in, and an empty one counts as unset.
 */
#include "config_dialog/display_platform.hpp"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>

#include <X11/Xlib.h>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace horavelle_windows::config_dialog {

namespace {

// Empty parts are dropped: "a;;b" gives "a" and "b", and a text of separators alone gives an empty
// list.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    while (true) {
        std::size_t end = text.find(separator);
        std::string_view part = text.substr(0, end);
        if (!part.empty()) parts.emplace_back(part);
        // Must come before the prefix is removed: npos + 1 wraps to 0, which would remove nothing
        // and repeat the last part forever.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return parts;
}

bool set_and_not_empty(const std::optional<std::string>& value) { return value && !value->empty(); }

// Folders that Qt searches for platform plugins.
std::vector<QString> plugin_folders(const EnvironmentReader& environment) {
    std::vector<QString> folders;
    if (auto path = environment("QT_QPA_PLATFORM_PLUGIN_PATH"); set_and_not_empty(path)) {
        folders.push_back(QString::fromStdString(*path));
    }
    if (auto paths = environment("QT_PLUGIN_PATH"); set_and_not_empty(paths)) {
        // These are general plugin folders, so platform plugins lie in a subfolder; the variable
        // read above names the platform folder itself.
        for (const auto& folder : split(*paths, ':')) folders.push_back(QString::fromStdString(folder) + "/platforms");
    }
    folders.push_back(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
    return folders;
}

// Whether a platform plugin names `platform` among its keys; read from the
// plugins' metadata without loading them.
bool plugin_installed(const std::string& platform, const EnvironmentReader& environment) {
    QString wanted = QString::fromStdString(platform);
    for (const QString& folder : plugin_folders(environment)) {
        QDir dir(folder);
        // A folder that does not exist lists no files, so it needs no check of its own.
        for (const QString& file : dir.entryList(QDir::Files)) {
            QPluginLoader loader(dir.absoluteFilePath(file));
            // A file that is no Qt plugin has empty metadata, and each step of this chain then
            // gives an empty value, so the key loop is skipped.
            QJsonArray keys = loader.metaData().value("MetaData").toObject().value("Keys").toArray();
            for (const auto& key : keys) {
                if (key.toString().compare(wanted, Qt::CaseInsensitive) == 0) return true;
            }
        }
    }
    return false;
}

std::expected<void, std::string> reach_x11_display(const EnvironmentReader& environment) {
    auto display_name = environment("DISPLAY");
    if (!set_and_not_empty(display_name)) return std::unexpected("no X display: DISPLAY is not set");
    // The connection is opened only to prove that the server answers, and is closed at once; Qt
    // makes its own later.
    Display* display = XOpenDisplay(display_name->c_str());
    if (!display) return std::unexpected(fmt::format("cannot open the X display '{}'", *display_name));
    XCloseDisplay(display);
    return {};
}

std::expected<void, std::string> reach_wayland_display(const EnvironmentReader& environment) {
    // A named display is taken at its word, without connecting to it.
    if (set_and_not_empty(environment("WAYLAND_DISPLAY"))) return {};
    auto runtime = environment("XDG_RUNTIME_DIR");
    std::error_code error;
    // "wayland-0" is the name Wayland clients fall back on when none is given. The error argument
    // keeps a failed lookup from throwing; it then counts as not found.
    if (set_and_not_empty(runtime) && std::filesystem::exists(std::filesystem::path(*runtime) / "wayland-0", error)) {
        return {};
    }
    return std::unexpected("no Wayland display: WAYLAND_DISPLAY is not set");
}

std::expected<void, std::string> check_platform(const std::string& entry, const EnvironmentReader& environment) {
    // Options are cut off for the checks only: "xcb:opt" is looked up as "xcb".
    std::string name = entry.substr(0, entry.find(':'));
    if (!plugin_installed(name, environment)) {
        return std::unexpected(fmt::format("the Qt platform plugin '{}' is not installed", name));
    }
    if (name == "xcb") return reach_x11_display(environment);
    if (name.starts_with("wayland")) return reach_wayland_display(environment);
    // Other platforms need only their plugin, as no display check is known for them here.
    return {};
}

}  // namespace

EnvironmentReader process_environment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
    };
}

std::vector<std::string> candidate_platforms(const EnvironmentReader& environment) {
    if (auto chosen = environment("QT_QPA_PLATFORM"); set_and_not_empty(chosen)) {
        auto list = split(*chosen, ';');
        // A value such as ";" names no platform, so the defaults below are used instead.
        if (!list.empty()) return list;
    }
    std::vector<std::string> list;
    if (set_and_not_empty(environment("WAYLAND_DISPLAY"))) list.emplace_back("wayland");
    list.emplace_back("xcb");
    return list;
}

std::expected<std::string, std::string> find_display_platform(const EnvironmentReader& environment) {
    std::string reasons;
    for (const std::string& entry : candidate_platforms(environment)) {
        auto usable = check_platform(entry, environment);
        if (usable) return entry;
        if (!reasons.empty()) reasons += "; ";
        // Each refusal is kept, so the final error tells about all candidates, joined as "first;
        // second". The candidate list is never empty, so neither is this text.
        reasons += usable.error();
    }
    return std::unexpected(reasons);
}

}  // namespace horavelle_windows::config_dialog
