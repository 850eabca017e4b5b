// Where an element writes the values of colour properties: its own attributes
// and the declarations of its style attribute, as byte ranges of the source.

#include "horavelle_core/svg/recolor.hpp"

#include <algorithm>

namespace horavelle_core::svg::recolor {

namespace {

// `part` trimmed of white space, as a range of the text that starts at `base`.
ByteRange trimmed_range(std::string_view part, std::size_t base) {
    const std::string_view trimmed = settings::trim_white_space(part);
    // The trimmed view points into `part`, so the pointer difference is the count of leading
    // characters dropped: " red" at base 10 gives 11 to 14.
    const auto start = base + static_cast<std::size_t>(trimmed.data() - part.data());
    return {start, start + trimmed.size()};
}

bool is_one_of(std::string_view name, std::span<const std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

// Ranges come in source order, one per match, so a property written both as an attribute and in
// the style gives two. Names are compared exactly, case included.
std::vector<ByteRange> colour_value_ranges(std::string_view text, const horavelle_platform::xml::Node& element,
                                           std::span<const std::string_view> names) {
    std::vector<ByteRange> out;
    if (!element.is_element()) return out;
    for (const auto& attribute : element.attributes) {
        // Read from the source bytes, not the parsed value, so that offsets into it are offsets
        // into `text`, which must be the text the element was parsed from.
        const auto raw = attribute.value_range.in(text);
        if (attribute.namespace_uri.empty() && is_one_of(attribute.local_name, names)) {
            out.push_back(trimmed_range(raw, attribute.value_range.start));
        } else if (attribute.local_name == "style") {
            std::size_t at = 0;
            while (at <= raw.size()) {
                const std::size_t end = std::min(raw.find(';', at), raw.size());
                const std::string_view declaration = raw.substr(at, end - at);
                const std::size_t colon = declaration.find(':');
                if (colon != std::string_view::npos &&
                    is_one_of(settings::trim_white_space(declaration.substr(0, colon)), names)) {
                    // With "fill:red; stroke:#000" starting at 10, the second declaration has `at`
                    // 9 and colon 7, so its value starts at 27.
                    out.push_back(trimmed_range(declaration.substr(colon + 1),
                                                attribute.value_range.start + at + colon + 1));
                }
                // After the last declaration this passes raw.size() and ends the loop.
                at = end + 1;
            }
        }
    }
    return out;
}

bool is_hex_color_range(std::string_view text, ByteRange range) {
    if (range.end > text.size() || range.start > range.end) return false;
    const std::string_view value = range.in(text);
    // Only #rgb and #rrggbb pass; the size test also keeps front() off an empty value.
    if ((value.size() != 4 && value.size() != 7) || value.front() != '#') return false;
    return std::all_of(value.begin() + 1, value.end(), is_hex_digit);
}

}  // namespace horavelle_core::svg::recolor
