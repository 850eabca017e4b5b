// The ids of a glyph set's ten glyphs.

#include "horavelle_core/svg/processor.hpp"

namespace horavelle_core::svg::processor {

std::vector<std::string> glyph_ids(std::string_view id) {
    std::vector<std::string> out;
    out.reserve(10);
    for (char digit = '0'; digit <= '9'; ++digit) {
        std::string glyph(id);
        glyph += '_';
        glyph += digit;
        out.push_back(std::move(glyph));
    }
    return out;
}

}  // namespace horavelle_core::svg::processor
