// Whether the look of a face can change with the time at all.

#include "horavelle_core/metadata/rules.hpp"

#include <algorithm>

namespace horavelle_core::metadata::rules {

// Without a time only the option variables exist, so a formula that still
// evaluates reads nothing but options and gives the same value at every time.
bool formula_error_without_time(const FaceRule& rule) { return !rule.value.evaluate(std::nullopt).has_value(); }

bool depends_on_time(const FaceMetadata& face) {
    if (std::ranges::any_of(face.rules, formula_error_without_time)) return true;
    return face.size && !face.size->evaluate(std::nullopt).has_value();
}

}  // namespace horavelle_core::metadata::rules
