#pragma once
// A compiled regular expression (Perl-compatible syntax) that log messages are
// searched with. Matching never recurses on the call stack and gives up after a
// bounded amount of work, so no message text can crash or stall the logger.

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace horavelle_windows::logger {

class TextPattern {
public:
    // The compiler's error text (with the offset it stopped at) when the
    // expression does not compile.
    static std::expected<TextPattern, std::string> compile(std::string_view expression);

    // True when the expression matches somewhere in `text`. Text that is not
    // valid UTF-8 is searched in its valid parts; a search that runs out of its
    // work budget counts as no match.
    bool found_in(std::string_view text) const;

private:
    struct Compiled;
    explicit TextPattern(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}
    std::shared_ptr<const Compiled> compiled_;
};

}  // namespace horavelle_windows::logger
