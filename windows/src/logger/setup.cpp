/*
 * Assembles the sink from the environment: filter first, then destination, then colour, which
 * depends on the destination.
 */
#include "logger/setup.hpp"

#include "logger/colour.hpp"
#include "logger/filter.hpp"

#include <fmt/format.h>

namespace horavelle_windows::logger {

std::unique_ptr<LogSink> build_logger(const Environment& env, std::unique_ptr<Output> console) {
    ParsedFilter parsed = parse_filter(env.filter.value_or(""));
    // Reported before the log file is opened, so these warnings reach the console even when the
    // log itself goes elsewhere.
    for (const auto& warning : parsed.warnings) {
        console->write(fmt::format("warning: {}, ignoring it\n", warning));
    }
    ColourStyle style = parse_colour_style(env.style);

    std::unique_ptr<Output> output;
    if (env.log_file) {
        if (auto file = open_log_file(*env.log_file)) {
            output = std::move(*file);
        } else {
            console->write(fmt::format("Cannot open log file {}: {}\n", *env.log_file, file.error()));
        }
    }
    // Must be worked out before output and console are moved from below. The console is asked
    // about its terminal only when it is the destination.
    Destination destination{.file = output != nullptr, .terminal = output == nullptr && console->is_terminal()};
    bool colour = use_colour(style, destination, env.colour);
    return std::make_unique<LogSink>(std::move(parsed.filter), colour, output ? std::move(output) : std::move(console));
}

void install_from_environment() {
    horavelle_platform::log::install(build_logger(process_environment(), standard_error()));
}

}  // namespace horavelle_windows::logger
