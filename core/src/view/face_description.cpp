/*
 * Describes a face from SVG text in memory or from a path whose ending decides the format, and
 * logs that format.
 */
#include "horavelle_platform/log.hpp"
#include "horavelle_core/view/face_description.hpp"

namespace horavelle_core::view {

namespace {
constexpr horavelle_platform::log::Target logger{"horavelle_core::view"};
}  // namespace

FaceDescription FaceDescription::from_svg(std::string svg_text) {
    logger.info("Detected format: {}", display_name(FaceFormat::Svg));
    return FaceDescription{SvgText{std::move(svg_text)}, FaceFormat::Svg};
}

std::expected<FaceDescription, std::string> detect_face_format(std::string path) {
    auto format = face_kind_from_path(path);
    if (!format) return std::unexpected(std::move(format.error()));
    logger.info("Detected format: {}", display_name(*format));
    // The path is moved only after the lookup has read it. The file itself is not opened here, so
    // a missing one is noticed only on loading.
    return FaceDescription{FilePath{std::move(path)}, *format};
}

}  // namespace horavelle_core::view
