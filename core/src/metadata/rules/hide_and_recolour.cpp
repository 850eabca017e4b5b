// What the values of a face's rules do to its drawing.

#include "horavelle_core/metadata/rules.hpp"

#include <algorithm>
#include <variant>

namespace horavelle_core::metadata::rules {

using svg::recolor::ColourChange;
using svg::recolor::RecolourRequest;

// Rules and values are paired by index, and a surplus on either side is ignored. Requests keep the
// order of the rules.
HideAndRecolourLists build_hide_and_recolour_lists(std::span<const FaceRule> rules, std::span<const RuleValue> values) {
    HideAndRecolourLists lists;
    const std::size_t count = std::min(rules.size(), values.size());
    for (std::size_t i = 0; i < count; ++i) {
        const FaceRule& rule = rules[i];
        const RuleValue& value = values[i];
        // A rule without a value leaves its drawing as it is.
        if (!value) continue;
        if (std::holds_alternative<parser::Show>(rule.kind)) {
            // A true value adds nothing, so it cannot undo the hiding of the same id by another
            // rule. An id may be listed twice.
            if (value->as_boolean() == false) {
                lists.hidden_ids.insert(lists.hidden_ids.end(), rule.ids.begin(), rule.ids.end());
            }
            continue;
        }
        const auto colour = value->as_color();
        if (!colour) continue;
        // A tint shifts colours relative to its from colour; the remaining kinds set the colour
        // outright.
        if (const auto* tint = std::get_if<parser::Tint>(&rule.kind)) {
            lists.recolour.push_back(RecolourRequest{rule.ids, ColourChange::shift(tint->from, *colour)});
        } else {
            lists.recolour.push_back(RecolourRequest{rule.ids, ColourChange::set(*colour)});
        }
    }
    return lists;
}

}  // namespace horavelle_core::metadata::rules
