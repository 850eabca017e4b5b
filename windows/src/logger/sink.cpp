/*
 * Passes each message through text filter, formatter and output; the level is not checked here, so
 * callers ask enabled() first.
 */
#include "logger/sink.hpp"

#include "logger/line.hpp"

namespace horavelle_windows::logger {

LogSink::LogSink(Filter filter, bool colour, std::unique_ptr<Output> output, Clock clock)
    : filter_(std::move(filter)), colour_(colour), clock_(std::move(clock)), output_(std::move(output)) {}

void LogSink::write(Level level, std::string_view target, std::string_view message) {
    if (!filter_.accepts_text(message)) return;
    std::string line = format_line(clock_(), level, target, message, colour_);
    // Taken after formatting, so threads wait only for the write itself.
    std::lock_guard lock(mutex_);
    output_->write(line);
}

}  // namespace horavelle_windows::logger
