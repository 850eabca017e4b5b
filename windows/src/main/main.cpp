#include "command_line/startup_error.hpp"
#include "horavelle_platform/leak_check.hpp"
#include "horavelle_platform/window_messages.hpp"
#include "logger/setup.hpp"
#include "startup/run.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // A log reader that went away must not end the process: writes to a closed
    // pipe then fail quietly instead of raising SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    horavelle_windows::logger::install_from_environment();
    horavelle_platform::window::route_window_messages();
    // Arguments are taken as the bytes they are; texts that are not UTF-8 only
    // ever reach file names, messages (escaped in the error's debug form) and
    // parsers that refuse them.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int status = horavelle_windows::command_line::finish(horavelle_windows::startup::run(arguments), stderr);
    // Everything of ours is closed by now, but a worker may still be finishing a
    // preparation nobody waits for, and the drawing libraries have been unloaded:
    // exit-time destructors and handlers that libraries registered could run
    // under that worker or jump into code that is gone. The process ends here.
    std::fflush(nullptr);
    horavelle_platform::leak_check::check_now();
    std::_Exit(status);
}
