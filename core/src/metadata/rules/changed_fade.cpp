// How long the change from one set of rule values to the next fades.

#include "horavelle_core/metadata/rules.hpp"

#include <algorithm>

namespace horavelle_core::metadata::rules {

std::optional<FadeDuration> longest_changed_fade(std::span<const FaceRule> rules, std::span<const RuleValue> before,
                                                 std::span<const RuleValue> after) {
    const std::size_t count = std::min({rules.size(), before.size(), after.size()});
    std::optional<FadeDuration> longest;
    for (std::size_t i = 0; i < count; ++i) {
        const auto& fade = rules[i].fade;
        if (!fade || same_rule_value(before[i], after[i])) continue;
        if (!longest || *fade > *longest) longest = *fade;
    }
    return longest;
}

}  // namespace horavelle_core::metadata::rules
