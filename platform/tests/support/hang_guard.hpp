#pragma once
// Test helper: a guard against a call that blocks for good. Unless the scope is
// left within the given time, the process ends with SIGALRM: the test fails at
// once instead of hanging until the runner's time-out. The time is no bound on
// how fast anything runs; give far more than the slowest run ever takes.

#include <unistd.h>

namespace horavelle_test {

class HangGuard {
public:
    explicit HangGuard(unsigned seconds) { ::alarm(seconds); }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
    ~HangGuard() { ::alarm(0); }
};

}  // namespace horavelle_test
