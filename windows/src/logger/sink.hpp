#pragma once
// The process's log sink: filters, formats and writes whole lines from any thread.

#include "horavelle_platform/log.hpp"
#include "logger/filter.hpp"
#include "logger/output.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace horavelle_windows::logger {

class LogSink final : public horavelle_platform::log::Sink {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    LogSink(Filter filter, bool colour, std::unique_ptr<Output> output,
            Clock clock = [] { return std::chrono::system_clock::now(); });

    Level max_level() const override { return filter_.max_level(); }
    bool enabled(Level level, std::string_view target) const override { return filter_.enabled(level, target); }
    // Drops a message that the filter's regular expression does not match;
    // otherwise writes its line with one call to the output.
    void write(Level level, std::string_view target, std::string_view message) override;

    bool colour() const { return colour_; }

private:
    Filter filter_;
    bool colour_;
    Clock clock_;
    std::mutex mutex_;  // guards output_: one line at a time
    std::unique_ptr<Output> output_;
};

}  // namespace horavelle_windows::logger
