#pragma once
// The logging facade every module writes through.
//
// A module names its target once and logs through it:
//
//     namespace {
//     constexpr horavelle_platform::log::Target logger{"horavelle_core::settings"};
//     }
//     logger.warn("{} needs {}", argument, description);
//
// A message is formatted only when the installed sink lets its level and target
// through. Without an installed sink nothing is written.

#include <fmt/format.h>

#include <memory>
#include <string_view>
#include <utility>

namespace horavelle_platform::log {

// Lower numbers are more severe; `Off` lets nothing through.
enum class Level { Off = 0, Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE" ("OFF" for Off).
std::string_view level_name(Level level);

// Where messages go. Installed once per process; used from every thread, so
// implementations must be thread-safe.
class Sink {
public:
    virtual ~Sink() = default;
    // The most verbose level any target may let through; a cheap pre-check.
    virtual Level max_level() const = 0;
    virtual bool enabled(Level level, std::string_view target) const = 0;
    // Writes one whole message; called only when enabled() said yes.
    virtual void write(Level level, std::string_view target, std::string_view message) = 0;
};

// Makes `sink` the process-wide sink. Earlier sinks stay alive until the
// process ends, so a thread still writing to one never sees it freed.
void install(std::unique_ptr<Sink> sink);

// The installed sink, or null.
Sink* installed();

bool enabled(Level level, std::string_view target);
void write(Level level, std::string_view target, std::string_view message);

// One module's log target.
struct Target {
    std::string_view name;

    bool enabled(Level level) const { return log::enabled(level, name); }

    template <typename... Args>
    void log(Level level, fmt::format_string<Args...> format, Args&&... args) const {
        if (log::enabled(level, name)) {
            log::write(level, name, fmt::vformat(format, fmt::make_format_args(args...)));
        }
    }

    template <typename... Args>
    void error(fmt::format_string<Args...> format, Args&&... args) const {
        log(Level::Error, format, std::forward<Args>(args)...);
    }
    template <typename... Args>
    void warn(fmt::format_string<Args...> format, Args&&... args) const {
        log(Level::Warn, format, std::forward<Args>(args)...);
    }
    template <typename... Args>
    void info(fmt::format_string<Args...> format, Args&&... args) const {
        log(Level::Info, format, std::forward<Args>(args)...);
    }
    template <typename... Args>
    void debug(fmt::format_string<Args...> format, Args&&... args) const {
        log(Level::Debug, format, std::forward<Args>(args)...);
    }
    template <typename... Args>
    void trace(fmt::format_string<Args...> format, Args&&... args) const {
        log(Level::Trace, format, std::forward<Args>(args)...);
    }
};

}  // namespace horavelle_platform::log
