/*
 * Turns the outcome of a mode into the process's exit status; for an error, finish also writes one
 * line worded by debug_form.
 */
#include "command_line/startup_error.hpp"

#include <fmt/format.h>

namespace horavelle_windows::command_line {

namespace {

// Joins several lambdas into one callable, so that std::visit picks the one matching the type that
// the variant holds.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

}  // namespace

std::string debug_form(const StartupError& error) {
    return std::visit(Overloaded{
                          [](const horavelle_platform::window::EventLoopError& e) { return e.debug_form(); },
                          [](const OtherIoError& e) {
                              // Doubled braces print as single ones; the quotes come from
                              // debug_quoted.
                              return fmt::format("Custom {{ kind: Other, error: {} }}", debug_quoted(e.text));
                          },
                      },
                      error);
}

int finish(const Outcome& outcome, std::FILE* stream) {
    if (outcome) return *outcome;
    const std::string line = fmt::format("Error: {}\n", debug_form(outcome.error()));
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
    return 1;
}

}  // namespace horavelle_windows::command_line
