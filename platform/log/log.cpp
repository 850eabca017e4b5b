/*
 * Keeps one process-wide sink that threads reach through an atomic pointer, without a lock.
 * install() publishes the sink and its level; enabled() compares against that level before it asks
 * the sink, and write() passes the message on without asking again, so callers check enabled()
 * first.
 */
#include "horavelle_platform/log.hpp"

#include <atomic>
#include <mutex>
#include <vector>

namespace horavelle_platform::log {

namespace {

std::atomic<Sink*> current{nullptr};
std::atomic<int> current_max{static_cast<int>(Level::Off)};

// Owns every sink ever installed; see install().
std::mutex& keep_mutex() {
    static std::mutex mutex;
    return mutex;
}
std::vector<std::unique_ptr<Sink>>& kept() {
    static auto* sinks = new std::vector<std::unique_ptr<Sink>>();  // never destroyed: threads may log during exit
    return *sinks;
}

}  // namespace

std::string_view level_name(Level level) {
    switch (level) {
        case Level::Off: return "OFF";
        case Level::Error: return "ERROR";
        case Level::Warn: return "WARN";
        case Level::Info: return "INFO";
        case Level::Debug: return "DEBUG";
        case Level::Trace: return "TRACE";
    }
    return "OFF";
}

void install(std::unique_ptr<Sink> sink) {
    std::lock_guard lock(keep_mutex());
    Sink* raw = sink.get();
    if (sink) {
        kept().push_back(std::move(sink));
    }
    // The level is read once, here; a sink that turns more verbose later is not noticed until
    // another install().
    current_max.store(static_cast<int>(raw ? raw->max_level() : Level::Off), std::memory_order_relaxed);
    // Pairs with the acquire load in installed(): whoever sees the pointer sees the finished sink.
    current.store(raw, std::memory_order_release);
}

Sink* installed() { return current.load(std::memory_order_acquire); }

bool enabled(Level level, std::string_view target) {
    // Off is 0 and so never above the maximum; it needs its own test.
    if (static_cast<int>(level) > current_max.load(std::memory_order_relaxed) || level == Level::Off) {
        return false;
    }
    Sink* sink = installed();
    return sink != nullptr && sink->enabled(level, target);
}

void write(Level level, std::string_view target, std::string_view message) {
    if (Sink* sink = installed()) {
        sink->write(level, target, message);
    }
}

}  // namespace horavelle_platform::log
