#pragma once
// Leak checking around calls into libraries that keep blocks for good.
//
// SDL's video drivers load Mesa's EGL or GLX, and the GL driver keeps draw state
// per process and per context; SDL unloads some of that code again, so a report
// about those blocks names no frame that a suppression could match, and every
// program that draws would fail under the leak checker. While an
// `IgnoredAllocations` is alive, what its thread allocates is not reported; our
// own blocks outside such a scope are still checked. Nothing in ordinary builds.

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace horavelle_platform::leak_check {

class IgnoredAllocations {
public:
#if defined(__SANITIZE_ADDRESS__)
    IgnoredAllocations() { __lsan_disable(); }
    ~IgnoredAllocations() { __lsan_enable(); }
#else
    IgnoredAllocations() {}  // user-provided: a guard is never an unused variable
#endif
    IgnoredAllocations(const IgnoredAllocations&) = delete;
    IgnoredAllocations& operator=(const IgnoredAllocations&) = delete;
};

// Runs the leak check at once, for a process that ends without exit-time
// clean-up (where the checker would otherwise look). Nothing in ordinary builds.
inline void check_now() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
}

}  // namespace horavelle_platform::leak_check
