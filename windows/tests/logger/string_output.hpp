#pragma once
// Test helper: an output that keeps what is written, posing as a terminal or not.

#include "logger/output.hpp"

#include <memory>
#include <mutex>
#include <string>

namespace horavelle_test {

class StringOutput final : public horavelle_windows::logger::Output {
public:
    struct Text {
        std::mutex mutex;
        std::string bytes;
        std::string get() {
            std::lock_guard lock(mutex);
            return bytes;
        }
    };

    explicit StringOutput(bool terminal = false) : terminal_(terminal), text_(std::make_shared<Text>()) {}

    void write(std::string_view bytes) override {
        std::lock_guard lock(text_->mutex);
        text_->bytes += bytes;
    }
    bool is_terminal() const override { return terminal_; }

    // Stays readable after the output itself has been handed over and freed.
    std::shared_ptr<Text> text() const { return text_; }

private:
    bool terminal_;
    std::shared_ptr<Text> text_;
};

}  // namespace horavelle_test
