/*
 * Checks how building a face from a description fails, and with which error and log lines. The
 * services passed in have a GPU instance without an adapter, so no graphics hardware is needed,
 * and a description that gets as far as the GPU ends in a no-GPU error. The last test gives the
 * same services to a whole view, which then has to show its message face.
 */
#include "horavelle_core/view/build_face.hpp"
#include "support/log_capture.hpp"
#include "view/view_fakes.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace horavelle_runtime_test;
using namespace horavelle_core::view;
using horavelle_core::renderer::FaceError;
using horavelle_core::renderer::FaceErrorKind;
namespace wgpu = horavelle_platform::gpu;

// Services whose GPU instance finds no adapter at all.
RendererServices without_adapter() {
    RendererServices services;
    // The recording backend is told to report no adapter; the other services keep their defaults.
    services.make_instance = [] {
        return wgpu::Instance::create({.backend = wgpu::BackendKind::Recording, .recording = {.has_adapter = false}});
    };
    return services;
}

// A file that cannot be opened gives an empty string and no error, so a test that depends on the
// content should check for that first.
std::string read_fixture(const char* name) {
    std::ifstream in(std::string(HORAVELLE_TEST_DATA) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(BuildFace, RefusesWhatCannotBeBuilt) {
    static const std::uint8_t bytes[] = {'<', 's', 'v', 'g', '/', '>'};
    const struct {
        FaceDescription description;
        const char* message;
    } cases[] = {
        {{SvgText{"<svg/>"}, FaceFormat::Swf}, "SWF support requires the `swf` feature"},
        {{FilePath{"face.json"}, FaceFormat::Lottie}, "Lottie format not yet implemented"},
        {{SvgText{"<svg/>"}, FaceFormat::Native}, "A native face is created before this point"},
        {{RawBytes{bytes}, FaceFormat::Svg}, "SVG content cannot be loaded from raw bytes"},
        {{NativeFactory{}, FaceFormat::Svg}, "SVG content cannot be loaded from raw bytes"},
        // The format is looked at before the source.
        {{RawBytes{bytes}, FaceFormat::Lottie}, "Lottie format not yet implemented"},
    };
    for (const auto& c : cases) {
        // The services could only lead to a NoGpu error later on, so getting each case's own
        // message shows that the refusal comes before the adapter is looked for.
        auto result = build_face(c.description, std::make_shared<FakeWindow>(), {}, without_adapter());
        ASSERT_FALSE(result.has_value()) << c.message;
        EXPECT_EQ(result.error(), FaceError::failed(c.message));
    }
}

TEST(BuildFace, AMissingFileFailsAfterItsNameIsLogged) {
    horavelle_test::LogCapture capture;
    auto result = build_face({FilePath{"/nonexistent/face.svg"}, FaceFormat::Svg}, std::make_shared<FakeWindow>(),
                             {}, without_adapter());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), FaceError::failed("Failed to load SVG: No such file or directory (os error 2)"));
    // Exactly one line: the name is logged before the file is opened, and the line with the byte
    // count is not reached.
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.messages()[0].target, "horavelle_core::renderer::svg::renderer");
    EXPECT_EQ(capture.texts()[0], "Loading SVG file: /nonexistent/face.svg");
}

TEST(BuildFace, ADeviceFileIsRefusedWithoutReadingIt) {
    // Reading this device never comes to an end, so the refusal has to rest on the kind of file
    // and not on its content.
    auto result = from_file("/dev/zero", std::make_shared<FakeWindow>(), {}, without_adapter());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), FaceError::failed("Failed to load SVG: not a regular file"));
}

TEST(BuildFace, AnEmptyFileIsReadAndThenRefusedAsAFace) {
    // The process id keeps test processes running at the same time from sharing the file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("horavelle-empty-" + std::to_string(::getpid()) + ".svg")).string();
    // Opening the stream for writing creates the file, and closing it at once leaves it with zero
    // bytes.
    std::ofstream(path).close();
    horavelle_test::LogCapture capture;
    auto result = build_face({FilePath{path}, FaceFormat::Svg}, std::make_shared<FakeWindow>(), {}, without_adapter());
    // Removed before the first ASSERT, which would leave the test early and the file behind. The
    // checks below need only the result and the captured log.
    std::filesystem::remove(path);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, FaceErrorKind::Failed);
    const auto texts = capture.texts();
    // An empty file is not a loading error: its 0 bytes are logged, and the refusal comes
    // afterwards. More lines may follow, so only the first two are fixed.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Loading SVG file: " + path);
    EXPECT_EQ(texts[1], "SVG loaded: 0 bytes");
}

TEST(BuildFace, NoAdapterIsNoGpu) {
    const std::string svg = read_fixture("metadata-bead-clock.svg");
    ASSERT_FALSE(svg.empty());
    const FaceDescription description{SvgText{svg}, FaceFormat::Svg};
    auto result = build_face(description, std::make_shared<FakeWindow>(), {}, without_adapter());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, FaceErrorKind::NoGpu);
    // Only the prefix is compared, because the rest is the adapter search's own text.
    EXPECT_TRUE(result.error().message.starts_with("Failed to find adapter: ")) << result.error().message;
    // The description is the caller's and stays whole.
    EXPECT_EQ(std::get<SvgText>(description.source).text, svg);
}

TEST(BuildFace, TheViewShowsTheMessageWhenTheAdapterIsMissing) {
    horavelle_test::LogCapture capture;
    auto face = std::make_shared<FaceLog>();
    ViewOptions options;
    // The builder carries the services without an adapter, so creating the view meets the no-GPU
    // error and turns to make_message_face below.
    options.build_face = svg_face_builder(without_adapter());
    options.make_message_face = [face](horavelle_core::renderer::SharedClockWindow,
                                       horavelle_core::renderer::message::MessageText)
        -> std::expected<std::unique_ptr<horavelle_core::renderer::ClockFace>, FaceError> {
        return std::make_unique<FakeFace>(face);
    };
    auto view = ClockView::create({SvgText{read_fixture("metadata-bead-clock.svg")}, FaceFormat::Svg},
                                  std::make_shared<FakeWindow>(), {}, 1000, std::move(options));
    ASSERT_TRUE(view.has_value()) << view.error().message;
    // The message face is ready as soon as the view exists, so nothing is left to poll and the
    // first poll_and_tick() draws it.
    EXPECT_FALSE(view->has_pending());
    ASSERT_TRUE(view->poll_and_tick().has_value());
    EXPECT_EQ(face->renders.size(), 1u);
    bool logged = false;
    for (const auto& m : capture.messages()) {
        // Looks through all captured messages, since other lines may be logged around this one.
        logged |= m.level == horavelle_platform::log::Level::Error &&
                  m.message.starts_with("No GPU, showing a message instead of the clock: Failed to find adapter: ");
    }
    EXPECT_TRUE(logged);
}

}  // namespace
