/*
 * Checks how a face file's format is chosen from its path, what each format is called and whether
 * it redraws all the time, and what description and log line come out. The detection tests hold a
 * log capture while they call, so the returned value and the message are checked together.
 */
#include "horavelle_core/view/face_description.hpp"
#include "support/log_capture.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using namespace horavelle_core::view;

// Each row pairs a path with the format it must give, or nullopt for a refusal. The extension has
// to end the path: "/faces/dir.json/clock.svg" is Svg despite the folder's name, and
// "face.svg.txt" is refused.
TEST(FaceFormatFromPath, ChoosesByExtensionInAnyCase) {
    const struct {
        std::string_view path;
        std::optional<FaceFormat> format;
    } cases[] = {
        {"clock.SVG", FaceFormat::Svg},
        {"CLOCK.Svg", FaceFormat::Svg},
        {"/faces/dir.json/clock.svg", FaceFormat::Svg},
        {".svg", FaceFormat::Svg},
        {"movie.swf", FaceFormat::Swf},
        {"a.JSON", FaceFormat::Lottie},
        {"x.Lottie", FaceFormat::Lottie},
        {".json", FaceFormat::Lottie},
        {"\xC3\x84RGER.SVG", FaceFormat::Svg},    // non-ASCII before the extension
        {"\xC4\xB0.svg", FaceFormat::Svg},        // a capital I with a dot, which lower-cases to two characters
        {"abc", std::nullopt},
        {".js", std::nullopt},
        {"noext", std::nullopt},
        {"face.svg.txt", std::nullopt},
        {"face.sv", std::nullopt},
        {"svg", std::nullopt},
        {"face.s\xC5\xBFg", std::nullopt},        // a long s is not an s
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto format = face_kind_from_path(c.path);
        if (c.format) {
            // The ASSERT comes first because reading the value of a refused result is undefined.
            ASSERT_TRUE(format.has_value()) << c.path;
            EXPECT_EQ(*format, *c.format) << c.path;
        } else {
            ASSERT_FALSE(format.has_value()) << c.path;
            // The message repeats the path with its case and bytes unchanged.
            EXPECT_EQ(format.error(),
                      "Unsupported file format: " + std::string(c.path) + ". Supported: .svg, .swf, .json");
        }
    }
}

TEST(FaceFormat, NamesAndContinuousRedraw) {
    EXPECT_EQ(display_name(FaceFormat::Svg), "SVG Clock (metadata-driven)");
    EXPECT_EQ(display_name(FaceFormat::Lottie), "Lottie JSON Animation");
    EXPECT_EQ(display_name(FaceFormat::Native), "Native clock face");
    // For this name the test asks just that there is one, so its wording may change freely.
    EXPECT_FALSE(display_name(FaceFormat::Swf).empty());
    EXPECT_FALSE(redraws_continuously(FaceFormat::Svg));
    EXPECT_TRUE(redraws_continuously(FaceFormat::Swf));
    EXPECT_FALSE(redraws_continuously(FaceFormat::Lottie));
    EXPECT_TRUE(redraws_continuously(FaceFormat::Native));
}

TEST(DetectFaceFormat, DescribesTheFileAndLogsItsFormat) {
    horavelle_test::LogCapture capture;
    auto description = detect_face_format("Faces/Bead.LOTTIE");
    ASSERT_TRUE(description.has_value());
    EXPECT_EQ(description->format, FaceFormat::Lottie);
    // Stops the test here if the source is of another kind, as std::get would then throw.
    ASSERT_TRUE(std::holds_alternative<FilePath>(description->source));
    EXPECT_EQ(std::get<FilePath>(description->source).path, "Faces/Bead.LOTTIE");
    // Exactly one message is expected, and the check also guards the [0] accesses below.
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.messages()[0].target, "horavelle_core::view");
    EXPECT_EQ(capture.messages()[0].level, horavelle_platform::log::Level::Info);
    EXPECT_EQ(capture.texts()[0], "Detected format: Lottie JSON Animation");

    // Without this the first call's message would still be there and the emptiness check below
    // would fail.
    capture.clear();
    auto refused = detect_face_format("noext");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "Unsupported file format: noext. Supported: .svg, .swf, .json");
    EXPECT_TRUE(capture.texts().empty());
}

TEST(DetectFaceFormat, SvgTextIsAnSvgFace) {
    horavelle_test::LogCapture capture;
    const auto description = FaceDescription::from_svg("<svg/>");
    EXPECT_EQ(description.format, FaceFormat::Svg);
    // std::get throws if the source is not SvgText, so this line checks the kind as well as the
    // text.
    EXPECT_EQ(std::get<SvgText>(description.source).text, "<svg/>");
    EXPECT_EQ(capture.texts(), std::vector<std::string>{"Detected format: SVG Clock (metadata-driven)"});
}

}  // namespace
