// Evaluator errors worded for face authors, who write variables with '$'.

#include "horavelle_core/metadata/formula.hpp"

#include <fmt/format.h>

namespace horavelle_core::metadata::formula {

// Rewords evaluator errors by turning the internal "__" prefix back into '$'. A missing variable
// is handled from its bare name; other messages are rewritten as text.
std::string formula_error_text(const expression::Error& error) {
    if (error.kind() == expression::Error::Kind::MissingVariable) {
        const std::string& name = error.name();
        // "__hour" is reported as $hour; a name without the prefix gets a hint about the '$'
        // instead.
        if (name.size() >= 2 && name.starts_with("__")) return fmt::format("unknown variable ${}", name.substr(2));
        return fmt::format("unknown name {}: variables are written with $, such as $hour", name);
    }
    const std::string message = error.text();
    std::string out;
    out.reserve(message.size());
    for (std::size_t i = 0; i < message.size();) {
        // Near the end compare sees fewer than two characters, so a lone last '_' is copied.
        if (message.compare(i, 2, "__") == 0) {
            out += '$';
            i += 2;
        } else {
            out += message[i++];
        }
    }
    return out;
}

}  // namespace horavelle_core::metadata::formula
