#pragma once
// Which face to show: where it comes from and in which format it is.
//
//     auto description = detect_face_format("clock.svg");      // from a path
//     auto builtin = FaceDescription::from_svg(std::string(svg)); // SVG text
//
// Only SVG faces and faces made in code (a NativeFaceFactory) can be shown;
// the other formats are recognised so that they can be refused with a clear
// message when the face is built.

#include "horavelle_core/renderer/face.hpp"
#include "horavelle_core/settings.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace horavelle_core::view {

enum class FaceFormat : std::uint8_t { Svg = 0, Swf = 1, Lottie = 2, Native = 3 };

// "SVG Clock (metadata-driven)", "SWF Animation", "Lottie JSON Animation", "Native clock face".
std::string_view display_name(FaceFormat format);

// Whether the view draws the face on every redraw request rather than once
// per update interval: true for Swf and Native.
bool redraws_continuously(FaceFormat format);

// A face made in code by a program that embeds the core library.
class NativeFaceFactory {
public:
    virtual ~NativeFaceFactory() = default;
    virtual std::expected<std::unique_ptr<renderer::ClockFace>, renderer::FaceError> create(
        renderer::SharedClockWindow window, const settings::SettingsMap& settings) = 0;
};

// The path of a face file, exactly as it was given.
struct FilePath {
    std::string path;
};
// The SVG document itself.
struct SvgText {
    std::string text;
};
// Bytes that live as long as the program; nothing here can load them.
struct RawBytes {
    std::span<const std::uint8_t> bytes;
};
struct NativeFactory {
    std::shared_ptr<NativeFaceFactory> factory;
};

using FaceSource = std::variant<FilePath, SvgText, RawBytes, NativeFactory>;

struct FaceDescription {
    FaceSource source;
    FaceFormat format = FaceFormat::Svg;

    // The face given as SVG text; logs "Detected format: SVG Clock (metadata-driven)".
    static FaceDescription from_svg(std::string svg_text);
};

// The format of a face file from its extension, in any case: ".svg" Svg,
// ".swf" Swf, ".json" or ".lottie" Lottie. Never touches the file system.
// Anything else: "Unsupported file format: {path}. Supported: .svg, .swf, .json".
std::expected<FaceFormat, std::string> face_kind_from_path(std::string_view path);

// The description of a face file, logging "Detected format: {}" on success.
std::expected<FaceDescription, std::string> detect_face_format(std::string path);

}  // namespace horavelle_core::view
