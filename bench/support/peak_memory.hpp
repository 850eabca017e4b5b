#pragma once
// Figures of the process's memory, and the peak resident set that one call
// adds, measured inside the process.
//
// The kernel keeps the process's high-water mark (VmHWM); writing 5 to
// /proc/self/clear_refs starts it anew at the resident set of the moment. The
// allocator is first asked to give back the memory it holds free
// (malloc_trim), so that the new mark starts from what is really in use, and
// what the call allocates again is counted as it is touched.

#include <malloc.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace bench_support {

// A figure of /proc/self/status in MiB ("VmHWM", "VmRSS"), -1 when there is none.
inline double status_mib(std::string_view field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':') {
            return std::strtod(line.c_str() + field.size() + 1, nullptr) / 1024.0;
        }
    }
    return -1.0;
}

// Gives back free memory and starts the high-water mark anew; true when the
// kernel took the reset (the mark is then the resident set of the moment).
inline bool reset_peak() {
    malloc_trim(0);
    {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
        clear.flush();
        if (!clear) return false;
    }
    return status_mib("VmHWM") <= status_mib("VmRSS") + 0.5;
}

// The resident set when it starts, and how far the high-water mark rose above it.
class PeakWindow {
public:
    PeakWindow() : reset_(reset_peak()), start_mib_(status_mib("VmRSS")) {}
    bool reset() const { return reset_; }
    double start_mib() const { return start_mib_; }
    double rise_mib() const { return status_mib("VmHWM") - start_mib_; }

private:
    bool reset_;
    double start_mib_;
};

}  // namespace bench_support
