/*
 * Turns a face description into an SVG renderer in preparation and wraps it for the clock view to
 * poll. The function from svg_face_builder calls build_face, which refuses the other formats and
 * takes the SVG from a file or from text in memory. The resulting preparation moves into a
 * PendingSvgFace, whose poll yields the finished face, a failure message or NotReady. Errors met
 * before the preparation exists are returned by the builder at once as a FaceError; later ones
 * arrive through poll as plain text.
 */
#include "horavelle_platform/log.hpp"
#include "horavelle_core/view/build_face.hpp"
#include "horavelle_core/view/face_file.hpp"

namespace horavelle_core::view {

namespace {

// Loading a face file belongs to the SVG clock renderer's construction.
constexpr horavelle_platform::log::Target renderer_logger{"horavelle_core::renderer::svg::renderer"};

using renderer::FaceError;
using renderer::svg::renderer::SvgClockRenderer;

}  // namespace

std::expected<SvgRendererPreparation, FaceError> from_file(std::string_view path, renderer::SharedClockWindow window,
                                                           const settings::SettingsMap& settings,
                                                           RendererServices services) {
    renderer_logger.info("Loading SVG file: {}", path);
    auto text = read_face_file(path);
    // The reader's reason is kept behind the prefix, as in "Failed to load SVG: not a regular
    // file".
    if (!text) return std::unexpected(FaceError::failed("Failed to load SVG: " + text.error()));
    renderer_logger.info("SVG loaded: {} bytes", text->size());
    return SvgClockRenderer::create(std::move(*text), std::move(window), settings, std::move(services));
}

std::expected<SvgRendererPreparation, FaceError> build_face(const FaceDescription& description,
                                                            renderer::SharedClockWindow window,
                                                            const settings::SettingsMap& settings,
                                                            RendererServices services) {
    // Own copies: the caller's description and settings stay as they are.
    const FaceSource source = description.source;
    const settings::SettingsMap own_settings = settings;
    // The format is judged before the source, so a path ending in .json is refused without its
    // file being opened.
    switch (description.format) {
        case FaceFormat::Swf: return std::unexpected(FaceError::failed("SWF support requires the `swf` feature"));
        case FaceFormat::Lottie: return std::unexpected(FaceError::failed("Lottie format not yet implemented"));
        case FaceFormat::Native:
            return std::unexpected(FaceError::failed("A native face is created before this point"));
        case FaceFormat::Svg: break;
    }
    if (const auto* file = std::get_if<FilePath>(&source)) {
        return from_file(file->path, std::move(window), own_settings, std::move(services));
    }
    if (const auto* svg = std::get_if<SvgText>(&source)) {
        return SvgClockRenderer::create(svg->text, std::move(window), own_settings, std::move(services));
    }
    // Reached when the format is SVG but the source holds neither a path nor SVG text.
    return std::unexpected(FaceError::failed("SVG content cannot be loaded from raw bytes"));
}

namespace {

// The SVG renderer's preparation as the clock view polls it.
class PendingSvgFace final : public PendingFace {
public:
    explicit PendingSvgFace(SvgRendererPreparation preparation) : preparation_(std::move(preparation)) {}

    Poll poll() override {
        // Each poll works on the same stored preparation, so this object must stay alive until the
        // answer is a face or an error.
        auto answer = SvgClockRenderer::finish_preparation(preparation_);
        if (auto* ready = std::get_if<std::unique_ptr<SvgClockRenderer>>(&answer)) {
            // Ownership passes to the caller as the general face type. After this answer or a
            // failure the pending face is finished and the view drops it.
            return std::unique_ptr<renderer::ClockFace>(std::move(*ready));
        }
        if (auto* failed = std::get_if<renderer::svg::renderer::PreparationError>(&answer)) {
            return std::move(failed->message);
        }
        // Neither a renderer nor an error came back, so the caller has to poll again.
        return NotReady{};
    }

    std::optional<Instant> last_loading_frame() const override { return preparation_.loading.last_frame(); }

private:
    SvgRendererPreparation preparation_;
};

}  // namespace

FaceBuilder svg_face_builder(RendererServices services) {
    // The lambda keeps its own services and hands a copy to each build, so the same builder can be
    // called more than once.
    return [services = std::move(services)](const FaceDescription& description, renderer::SharedClockWindow window,
                                            const settings::SettingsMap& settings)
               -> std::expected<std::unique_ptr<PendingFace>, FaceError> {
        auto preparation = build_face(description, std::move(window), settings, services);
        if (!preparation) return std::unexpected(std::move(preparation.error()));
        return std::make_unique<PendingSvgFace>(std::move(*preparation));
    };
}

}  // namespace horavelle_core::view
