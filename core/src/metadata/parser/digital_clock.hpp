#pragma once
// The digital-clock child: sprites for the digits of the time and an am/pm
// sign, with their formulas generated in 12-hour or 24-hour form.

#include <string>
#include <string_view>

#include "horavelle_core/metadata/model.hpp"
#include "horavelle_core/metadata/formula.hpp"
#include "horavelle_platform/xml.hpp"

namespace horavelle_core::metadata::parser::detail {

// Appends a Sprite element per part (and a Show rule for the am/pm part) to
// `out`, or logs why the whole digital clock or one part is ignored.
void read_digital_clock(const horavelle_platform::xml::Document& document, horavelle_platform::xml::NodeId clock,
                        const formula::OptionVariables& options, FaceMetadata& out);

// The test "the format gives 12" for a format text that gives 12 or 24 at
// midnight. It is "(F) == 12" unless that misses a format written as a float
// (12.0 is not the whole number 12 to the evaluator); then the float is
// accepted as well.
std::string twelve_hour_test(std::string_view format, bool format_gives_12, const formula::OptionVariables& options);

}  // namespace horavelle_core::metadata::parser::detail
