#include "horavelle_core/view/face_description.hpp"

#include <fmt/format.h>

namespace horavelle_core::view {

std::string_view display_name(FaceFormat format) {
    switch (format) {
        case FaceFormat::Svg: return "SVG Clock (metadata-driven)";
        case FaceFormat::Swf: return "SWF Animation";
        case FaceFormat::Lottie: return "Lottie JSON Animation";
        case FaceFormat::Native: return "Native clock face";
    }
    return "Unknown format";
}

bool redraws_continuously(FaceFormat format) { return (static_cast<std::uint8_t>(format) & 1) != 0; }

namespace {

// Whether `text` ends with `suffix` (lower-case ASCII) in any case.
//
// Comparing the last bytes case-insensitively in ASCII decides exactly as
// lower-casing the whole text in Unicode first would: no character outside
// ASCII lower-cases to a sequence that ends in one of the ASCII letters of
// the suffixes, and the length rules of the format choice (at least 4 bytes,
// ".lottie" only from 7 bytes on) hold for every text that has such a suffix.
bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    const std::string_view tail = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

}  // namespace

std::expected<FaceFormat, std::string> face_kind_from_path(std::string_view path) {
    if (ends_with_ignoring_case(path, ".svg")) return FaceFormat::Svg;
    if (ends_with_ignoring_case(path, ".swf")) return FaceFormat::Swf;
    if (ends_with_ignoring_case(path, ".json") || ends_with_ignoring_case(path, ".lottie")) {
        return FaceFormat::Lottie;
    }
    return std::unexpected(fmt::format("Unsupported file format: {}. Supported: .svg, .swf, .json", path));
}

}  // namespace horavelle_core::view
