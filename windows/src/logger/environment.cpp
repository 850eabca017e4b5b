/*
 * Collects the logger's variables into one plain value through a getter, so the same reading code
 * serves the real environment and a made-up one. The log file's path is kept only if it passes the
 * strict UTF-8 check defined here.
 */
#include "logger/environment.hpp"

#include <cstdlib>

namespace horavelle_windows::logger {

bool is_valid_utf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        size_t length;
        char32_t code;
        if (byte < 0x80) {
            ++i;
            continue;
        } else if ((byte & 0xE0) == 0xC0) {
            length = 2;
            code = byte & 0x1F;
        } else if ((byte & 0xF0) == 0xE0) {
            length = 3;
            code = byte & 0x0F;
        } else if ((byte & 0xF8) == 0xF0) {
            length = 4;
            code = byte & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        if (text.size() - i < length) return false;
        for (size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            code = (code << 6) | (next & 0x3F);
        }
        // Indexed by sequence length: the smallest code that needs that many bytes. C0 80 decodes
        // to 0, below 0x80, so this overlong form is refused, as are surrogates and codes past
        // 0x10FFFF.
        static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

Environment read_environment(const VariableGetter& get) {
    Environment env;
    env.filter = get(filter_variable);
    env.style = get(style_variable);
    env.log_file = get(log_file_variable);
    if (env.log_file && !is_valid_utf8(*env.log_file)) {
        env.log_file.reset();
    }
    env.colour.no_color = get("NO_COLOR");
    env.colour.clicolor_force = get("CLICOLOR_FORCE");
    env.colour.clicolor = get("CLICOLOR");
    env.colour.term = get("TERM");
    env.colour.ci = get("CI");
    return env;
}

Environment process_environment() {
    return read_environment([](const char* name) -> std::optional<std::string> {
        if (const char* value = std::getenv(name)) return std::string(value);
        return std::nullopt;
    });
}

}  // namespace horavelle_windows::logger
