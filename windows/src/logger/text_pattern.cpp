/*
 * Wraps PCRE2 to compile an expression once and search many messages with it. Copies of a pattern
 * share one immutable compiled form, and each search brings its own match data.
 */
#include "logger/text_pattern.hpp"

// Must come before the include: it makes the plain pcre2_ names stand for the 8-bit library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <fmt/format.h>

namespace horavelle_windows::logger {

namespace {

// Enough for any sensible filter over a log message, small enough that a
// pathological expression costs milliseconds rather than seconds per message.
constexpr uint32_t match_limit = 1'000'000;

}  // namespace

struct TextPattern::Compiled {
    pcre2_code* code = nullptr;
    pcre2_match_context* context = nullptr;

    Compiled() = default;
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;
    // Runs when the last pattern sharing this object goes. Both free functions accept null, so a
    // half-filled object can be destroyed too.
    ~Compiled() {
        pcre2_match_context_free(context);
        pcre2_code_free(code);
    }
};

std::expected<TextPattern, std::string> TextPattern::compile(std::string_view expression) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()), expression.size(),
                                     PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
    if (code == nullptr) {
        PCRE2_UCHAR text[256] = {};
        // A negative result means that no complete message text was produced, so the bare error
        // number is reported instead.
        if (pcre2_get_error_message(error, text, sizeof text) < 0) {
            return std::unexpected(fmt::format("error {} at offset {}", error, offset));
        }
        return std::unexpected(fmt::format("{} at offset {}", reinterpret_cast<const char*>(text), offset));
    }
    // From here the shared object owns the code, so the early return below releases it.
    auto compiled = std::make_shared<Compiled>();
    compiled->code = code;
    compiled->context = pcre2_match_context_create(nullptr);
    if (compiled->context == nullptr) {
        return std::unexpected(std::string("out of memory"));
    }
    pcre2_set_match_limit(compiled->context, match_limit);
    return TextPattern(std::move(compiled));
}

bool TextPattern::found_in(std::string_view text) const {
    // Created anew for each call because a search writes into it; sharing one would make
    // concurrent searches interfere.
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(compiled_->code, nullptr);
    if (data == nullptr) {
        return false;
    }
    const char* subject = text.data() != nullptr ? text.data() : "";  // the library refuses a null subject
    int result = pcre2_match(compiled_->code, reinterpret_cast<PCRE2_SPTR>(subject), text.size(), 0, 0, data,
                             compiled_->context);
    pcre2_match_data_free(data);
    // Negative results cover both a plain mismatch and errors such as reaching the match limit, so
    // either way the message is not accepted.
    return result >= 0;
}

}  // namespace horavelle_windows::logger
