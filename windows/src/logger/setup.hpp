#pragma once
// Building the logger from the environment and installing it for the process.

#include "logger/environment.hpp"
#include "logger/output.hpp"
#include "logger/sink.hpp"

#include <memory>

namespace horavelle_windows::logger {

// The sink that `env` asks for. Filter warnings ("warning: {}, ignoring it") and
// a log file that cannot be opened ("Cannot open log file {}: {}") are written
// to `console` at once; the log then goes to the log file when one was opened,
// otherwise to `console`.
std::unique_ptr<LogSink> build_logger(const Environment& env, std::unique_ptr<Output> console);

// Builds the logger from the process's environment over the standard error
// stream and installs it process-wide.
void install_from_environment();

}  // namespace horavelle_windows::logger
