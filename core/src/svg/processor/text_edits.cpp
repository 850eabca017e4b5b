// Applying byte-range edits to a source text.

#include "horavelle_core/svg/processor.hpp"

#include <algorithm>

namespace horavelle_core::svg::processor {

std::string apply_edits(std::string_view source, std::vector<TextEdit> edits) {
    // At equal starts the shorter range goes first, so an insertion precedes a replacement at the
    // same place; equal ranges keep the order given.
    std::ranges::stable_sort(edits, [](const TextEdit& a, const TextEdit& b) {
        return a.range.start != b.range.start ? a.range.start < b.range.start : a.range.end < b.range.end;
    });
    std::string out;
    out.reserve(source.size() + 256);
    std::size_t at = 0;
    for (const TextEdit& edit : edits) {
        // Skips edits that overlap an applied one or do not fit the source: after 10 to 40, one
        // from 20 to 30 is dropped, while one starting at 40 is applied.
        if (edit.range.start < at || edit.range.end < edit.range.start || edit.range.end > source.size()) continue;
        out.append(source.substr(at, edit.range.start - at));
        out.append(edit.replacement);
        at = edit.range.end;
    }
    out.append(source.substr(at));
    return out;
}

}  // namespace horavelle_core::svg::processor
