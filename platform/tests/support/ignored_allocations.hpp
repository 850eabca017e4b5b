#pragma once
// Test helper: while alive, what this thread allocates is not reported as leaked,
// for calls into libraries that keep blocks for the rest of the process (SDL's
// video drivers loading Mesa's EGL or GLX, which it unloads again, so a report
// about them names no frame that a suppression could match).

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace horavelle_test {

struct IgnoredAllocations {
#if defined(__SANITIZE_ADDRESS__)
    IgnoredAllocations() { __lsan_disable(); }
    ~IgnoredAllocations() { __lsan_enable(); }
#else
    IgnoredAllocations() {}  // user-provided: a guard is never an unused variable
#endif
    IgnoredAllocations(const IgnoredAllocations&) = delete;
    IgnoredAllocations& operator=(const IgnoredAllocations&) = delete;
};

}  // namespace horavelle_test
