#include "horavelle_platform/locale.hpp"

#include <langinfo.h>
#include <locale.h>

namespace horavelle_platform::locale {

std::optional<std::string> time_format() {
    // An empty name makes the locale from the environment, as setlocale(LC_TIME, "") would,
    // without touching the process-wide locale.
    locale_t made = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (made == static_cast<locale_t>(0)) {
        return std::nullopt;
    }
    const char* format = nl_langinfo_l(T_FMT, made);
    std::optional<std::string> result;
    if (format != nullptr) {
        result = std::string(format);
    }
    freelocale(made);
    return result;
}

}  // namespace horavelle_platform::locale
