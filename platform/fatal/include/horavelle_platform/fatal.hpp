#pragma once
// Ends the whole process at once for a broken internal invariant, from any thread.

#include <source_location>
#include <string_view>

namespace horavelle_platform {

// Writes "thread '<name>' panicked at <file>:<line>:<column>:\n<message>" to the
// standard error stream and aborts without clean-up.
[[noreturn]] void fatal(std::string_view message,
                        std::source_location location = std::source_location::current());

}  // namespace horavelle_platform
