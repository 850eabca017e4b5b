#include "horavelle_core/log.hpp"
#include "logger/setup.hpp"

#include <csignal>

namespace {

// The shell's own log lines.
[[maybe_unused]] constexpr horavelle_core::log::Target logger{"horavelle_windows"};

}  // namespace

int main() {
    // A log reader that went away must not end the process: writes to a closed
    // pipe then fail quietly instead of raising SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    horavelle_windows::logger::install_from_environment();
    return 0;
}
