// Error values of the expression language and their messages.

#include "horavelle_core/metadata/formula/expression.hpp"

#include <fmt/format.h>

namespace horavelle_core::metadata::formula::expression {

// Builds errors and words them: custom messages get an "Error: " prefix at once, while a missing
// variable stores its bare name, which text() puts into a sentence only when asked.
Error Error::custom(std::string_view text) {
    std::string message = "Error: ";
    message += text;
    return Error(Kind::Other, std::move(message));
}

std::string Error::text() const {
    if (kind_ == Kind::MissingVariable) {
        return fmt::format("Variable identifier is not bound to anything by context: {}.", quoted(text_));
    }
    return text_;
}

}  // namespace horavelle_core::metadata::formula::expression
