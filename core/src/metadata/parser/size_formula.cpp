/*
 * Turns the size attribute of the document's first horavelle element into a compiled formula. The
 * text is trimmed, freed of a percent sign, compiled, and evaluated once at a default time, so
 * that a formula that fails or gives no number is refused on reading. Errors come back as
 * messages, which read_size logs before it returns nothing.
 */
#include "metadata/parser/size_formula.hpp"

#include <expected>
#include <string>

#include <fmt/format.h>

#include "horavelle_platform/log.hpp"
#include "horavelle_core/metadata/parser.hpp"
#include "metadata/parser/text_forms.hpp"

namespace horavelle_core::metadata::parser::detail {

namespace xml = horavelle_platform::xml;
using formula::FormulaValue;

namespace {

constexpr horavelle_platform::log::Target logger{"horavelle_core::metadata::parser"};
constexpr double smallest_size = 10;
constexpr double largest_size = 100;

std::expected<std::pair<formula::ValueExpression, double>, std::string> compile_size(
    std::string_view written, const formula::OptionVariables& options) {
    std::string_view text = settings::trim_white_space(written);
    // One sign is removed: "50%" compiles as "50", while "50%%" still holds a sign when it reaches
    // the compiler.
    if (text.ends_with('%')) text.remove_suffix(1);
    auto expression = formula::compile_formula(text, options);
    if (!expression) return std::unexpected(expression.error());
    const auto value = formula::evaluate_formula(*expression, TimeOfDay{});
    if (!value) return std::unexpected(value.error());
    const auto number = value->as_number();
    if (!number) {
        return std::unexpected(fmt::format("size '{}' must give a number of percent, it gives {}", written,
                                           formula::kind_name(value->kind())));
    }
    return std::pair{std::move(*expression), *number};
}

}  // namespace

std::optional<formula::ValueExpression> read_size(const xml::Document& document,
                                                  const formula::OptionVariables& options) {
    for (const xml::Node& node : document.nodes()) {
        // The local name is compared, so a namespace prefix on the element makes no difference.
        if (!node.is_element() || node.local_name != "horavelle") continue;
        // Only the first block's size counts, even when it has none.
        const auto written = attribute_value(node, "size");
        if (!written) return std::nullopt;
        auto size = compile_size(*written, options);
        if (!size) {
            logger.warn("Default size used: {}", size.error());
            return std::nullopt;
        }
        const double percent = size->second;
        // The negated test also catches a not-a-number, for which both comparisons are false. The
        // level is asked first to spare the formatting.
        if (!(percent >= smallest_size && percent <= largest_size) && logger.enabled(horavelle_platform::log::Level::Warn)) {
            logger.warn("Size {}% at midnight is taken as the nearest of {}% and {}%", plain_decimal(percent),
                        plain_decimal(smallest_size), plain_decimal(largest_size));
        }
        // The formula goes out unclamped, because its value may change with the time; size_factor
        // clamps at evaluation.
        return std::move(size->first);
    }
    return std::nullopt;
}

}  // namespace horavelle_core::metadata::parser::detail
