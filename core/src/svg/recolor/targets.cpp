// Requests made ready for one recolouring: shifts get their colours in OkLCh.

#include "horavelle_core/svg/recolor.hpp"

namespace horavelle_core::svg::recolor {

std::vector<RecolourTarget> prepare_recolour_targets(std::span<const RecolourRequest> requests) {
    std::vector<RecolourTarget> targets;
    targets.reserve(requests.size());
    for (const auto& request : requests) {
        if (const auto* set = std::get_if<ColourChange::Set>(&request.change.value)) {
            targets.push_back({request.ids, set->colour});
            continue;
        }
        const auto& shift = std::get<ColourChange::Shift>(request.change.value);
        if (shift.from == shift.to) continue;  // shifts nothing
        targets.push_back({request.ids, RecolourTarget::Shift{srgb_to_oklch(shift.from), srgb_to_oklch(shift.to)}});
    }
    return targets;
}

}  // namespace horavelle_core::svg::recolor
