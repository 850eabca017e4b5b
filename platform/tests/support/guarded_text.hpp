#pragma once
// Test helper: a text of which only a first part can be read. The rest lies in
// pages that allow no access at all, so a reader that goes on past that part
// ends the test with a memory fault, however fast it is, instead of merely
// taking longer.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace horavelle_test {

class GuardedText {
public:
    // `text`, of which the first `readable` bytes (rounded up to whole pages)
    // can be read.
    GuardedText(std::string_view text, std::size_t readable) {
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        size_ = (std::max<std::size_t>(text.size(), 1) + page - 1) / page * page;
        void* mapped = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) throw std::runtime_error("cannot map the guarded text");
        base_ = static_cast<char*>(mapped);
        std::memcpy(base_, text.data(), text.size());
        length_ = text.size();
        const std::size_t open = (readable + page - 1) / page * page;
        if (open < size_ && ::mprotect(base_ + open, size_ - open, PROT_NONE) != 0) {
            ::munmap(base_, size_);
            throw std::runtime_error("cannot guard the text");
        }
    }
    GuardedText(const GuardedText&) = delete;
    GuardedText& operator=(const GuardedText&) = delete;
    ~GuardedText() { ::munmap(base_, size_); }

    // The whole text, guarded part included.
    std::string_view text() const { return {base_, length_}; }

private:
    char* base_ = nullptr;
    std::size_t size_ = 0;
    std::size_t length_ = 0;
};

}  // namespace horavelle_test
