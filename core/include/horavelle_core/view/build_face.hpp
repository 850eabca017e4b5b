#pragma once
// Turning a face description into an SVG face on the GPU.

#include "horavelle_core/renderer/face.hpp"
#include "horavelle_core/renderer/svg/renderer.hpp"
#include "horavelle_core/settings.hpp"
#include "horavelle_core/view.hpp"
#include "horavelle_core/view/face_description.hpp"

#include <expected>
#include <string_view>

namespace horavelle_core::view {

using renderer::svg::renderer::RendererServices;
using renderer::svg::renderer::SvgRendererPreparation;

// Builds the SVG face of the description for the window, blocking until its
// construction has finished (the preparation worker then runs on). Refuses,
// as Failed: "SWF support requires the `swf` feature", "Lottie format not yet
// implemented", "A native face is created before this point" and, for SVG
// that is neither a file nor text, "SVG content cannot be loaded from raw bytes".
std::expected<SvgRendererPreparation, renderer::FaceError> build_face(const FaceDescription& description,
                                                                      renderer::SharedClockWindow window,
                                                                      const settings::SettingsMap& settings,
                                                                      RendererServices services = {});

// The file branch of build_face: reads the face file ("Failed to load SVG: {}"
// when it cannot be had as UTF-8 text) and builds the SVG face from its text.
std::expected<SvgRendererPreparation, renderer::FaceError> from_file(std::string_view path,
                                                                     renderer::SharedClockWindow window,
                                                                     const settings::SettingsMap& settings,
                                                                     RendererServices services = {});

// build_face as the clock view's face builder: the preparation is polled
// through SvgClockRenderer::finish_preparation.
FaceBuilder svg_face_builder(RendererServices services = {});

}  // namespace horavelle_core::view
