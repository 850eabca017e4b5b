#pragma once
// Test helper: installs a sink that keeps every message, for checking what a module logs.

#include "horavelle_platform/log.hpp"

#include <mutex>
#include <string>
#include <vector>

namespace horavelle_test {

struct LoggedMessage {
    horavelle_platform::log::Level level;
    std::string target;
    std::string message;
};

// Installs itself on construction and lets every level of every target through.
// Construct one per test; messages from earlier tests are never seen.
class LogCapture {
public:
    LogCapture() {
        auto sink = std::make_unique<Sink>();
        sink_ = sink.get();
        horavelle_platform::log::install(std::move(sink));
    }
    ~LogCapture() { horavelle_platform::log::install(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LoggedMessage> messages() const {
        std::lock_guard lock(sink_->mutex);
        return sink_->messages;
    }
    // The texts only, in order.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& m : messages()) out.push_back(m.message);
        return out;
    }
    void clear() {
        std::lock_guard lock(sink_->mutex);
        sink_->messages.clear();
    }

private:
    struct Sink final : horavelle_platform::log::Sink {
        horavelle_platform::log::Level max_level() const override { return horavelle_platform::log::Level::Trace; }
        bool enabled(horavelle_platform::log::Level, std::string_view) const override { return true; }
        void write(horavelle_platform::log::Level level, std::string_view target, std::string_view message) override {
            std::lock_guard lock(mutex);
            messages.push_back({level, std::string(target), std::string(message)});
        }
        mutable std::mutex mutex;
        std::vector<LoggedMessage> messages;
    };
    Sink* sink_;
};

}  // namespace horavelle_test
