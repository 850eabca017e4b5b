#pragma once
// A formula's value as the whole number that picks what an element shows.

#include "horavelle_core/metadata/formula.hpp"
#include "horavelle_core/numeric.hpp"

#include <cstdint>

namespace horavelle_core::renderer::svg::element {

// The value as a 32-bit float truncated toward zero: not-a-number, negative
// values and failures give 0, values from 2^32 on give 4,294,967,295.
inline std::uint32_t whole_value(const metadata::formula::ValueExpression& expression, const TimeOfDay& time) {
    return numeric::saturating_cast<std::uint32_t>(metadata::formula::evaluate_number(expression, time));
}

}  // namespace horavelle_core::renderer::svg::element
