/*
 * Times the stages of a longer job and logs them under one label. A lap measures from the previous
 * lap, or from construction for the first, while the total always measures from construction.
 */
#include "horavelle_core/timing.hpp"

#include "horavelle_platform/log.hpp"

namespace horavelle_core::timing {

namespace {
constexpr horavelle_platform::log::Target logger{"horavelle_core::timing"};
}

StageTimer::StageTimer(std::string_view label, MonotonicClock clock)
    : label_(label), clock_(std::move(clock)), started_(clock_()), last_(started_) {}

void StageTimer::lap(std::string_view stage) {
    if (logger.enabled(horavelle_platform::log::Level::Info)) {
        logger.info("{}: {} took {}", label_, stage, format_duration(clock_() - last_));
    }
    // Runs even when Info is off; otherwise a lap logged later would include the stages before it.
    last_ = clock_();
}

void StageTimer::total() const {
    if (logger.enabled(horavelle_platform::log::Level::Info)) {
        logger.info("{}: total {}", label_, format_duration(clock_() - started_));
    }
}

}  // namespace horavelle_core::timing
