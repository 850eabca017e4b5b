#pragma once
// Test helpers: a face drawing with hands, digits, sprites and glyph sets; clock
// elements made from formula texts; a recording GPU with the shared pipelines;
// one preparation pass; and the pass commands a renderer records.

#include "horavelle_core/renderer/svg/element.hpp"
#include "horavelle_core/renderer/svg/jobs.hpp"

#include <horavelle_platform/gpu_recording.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace element_test {

namespace wgpu = horavelle_platform::gpu;
namespace rg = horavelle_core::renderer::gpu;
namespace el = horavelle_core::renderer::svg::element;
namespace jobs = horavelle_core::renderer::svg::jobs;
namespace raster = horavelle_core::svg::raster;
namespace parser = horavelle_core::metadata::parser;
namespace formula = horavelle_core::metadata::formula;
using el::PixelSize;
using horavelle_core::TimeOfDay;

// A drawing of 200 x 100: a hand pointing up from the middle, a number, a
// sprite of five pictures, a sprite with a gap, a glyph set of three glyphs of
// different widths and heights, a set of ten, a marker and a plain rectangle.
inline constexpr std::string_view FACE_SVG =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 200 100">
  <rect id="back" width="200" height="100" fill="#202020"/>
  <g id="hand"><rect x="98" y="10" width="4" height="40" fill="#ff0000"/></g>
  <g id="num"><text x="150" y="80" font-family="DejaVu Sans" font-size="20" fill="#ffffff">0</text></g>
  <g id="spr">
    <g id="spr_0"><rect x="10" y="10" width="5" height="5" fill="#00ff00"/></g>
    <g id="spr_1"><rect x="20" y="10" width="5" height="5" fill="#00ff00"/></g>
    <g id="spr_2"><rect x="30" y="10" width="5" height="5" fill="#00ff00"/></g>
    <g id="spr_3"><rect x="40" y="10" width="5" height="5" fill="#00ff00"/></g>
    <g id="spr_4"><rect x="50" y="10" width="5" height="5" fill="#00ff00"/></g>
  </g>
  <g id="gap">
    <g id="gap_0"><rect x="10" y="20" width="5" height="5"/></g>
    <g id="gap_1"><rect x="20" y="20" width="5" height="5"/></g>
    <g id="gap_3"><rect x="40" y="20" width="5" height="5"/></g>
  </g>
  <g id="dig_0"><rect x="20" y="60" width="4" height="20" fill="#00ff00"/></g>
  <g id="dig_1"><rect x="40" y="64" width="12" height="12" fill="#0000ff"/></g>
  <g id="dig_2"><rect x="60" y="62" width="8" height="16" fill="#ffffff"/></g>
  <g id="ten_0"><rect x="0" y="90" width="2" height="2"/></g>
  <g id="ten_1"><rect x="2" y="90" width="2" height="2"/></g>
  <g id="ten_2"><rect x="4" y="90" width="2" height="2"/></g>
  <g id="ten_3"><rect x="6" y="90" width="2" height="2"/></g>
  <g id="ten_4"><rect x="8" y="90" width="2" height="2"/></g>
  <g id="ten_5"><rect x="10" y="90" width="2" height="2"/></g>
  <g id="ten_6"><rect x="12" y="90" width="2" height="2"/></g>
  <g id="ten_7"><rect x="14" y="90" width="2" height="2"/></g>
  <g id="ten_8"><rect x="16" y="90" width="2" height="2"/></g>
  <g id="ten_9"><rect x="18" y="90" width="2" height="2"/></g>
  <rect id="m1" x="120" y="20" width="10" height="10" fill="none"/>
  <rect id="plain" x="0" y="0" width="3" height="3"/>
</svg>)";

inline formula::ValueExpression compiled(std::string_view text) {
    auto expression = formula::compile_formula(text, {});
    EXPECT_TRUE(expression.has_value()) << text << ": " << expression.error();
    return expression ? *expression : formula::ValueExpression();
}

inline parser::ClockElement hand(std::string id, std::string_view angle,
                                 std::optional<parser::Point> center = std::nullopt,
                                 std::optional<std::string> pivot = std::nullopt) {
    return {std::move(id), parser::Rotate{compiled(angle), center, std::move(pivot)}};
}
inline parser::ClockElement digit(std::string id, std::string_view value) {
    return {std::move(id), parser::Text{compiled(value)}};
}
inline parser::ClockElement sprite(std::string id, std::string_view value) {
    return {std::move(id), parser::Sprite{compiled(value), std::nullopt}};
}
inline parser::ClockElement glyphs(std::string id, std::string_view value, std::string prefix,
                                   std::optional<parser::Point> position,
                                   std::optional<parser::FadeDuration> fade = std::nullopt) {
    return {std::move(id),
            parser::Sprite{compiled(value), parser::GlyphPlacement{std::move(prefix), "m1", position, fade}}};
}

inline TimeOfDay at_second(std::uint32_t second) { return TimeOfDay{0, 0, second, 0}; }

// Jobs that the renderers start, kept until the test runs them on its own thread.
struct HeldJobs {
    std::shared_ptr<std::vector<jobs::Job>> waiting = std::make_shared<std::vector<jobs::Job>>();

    jobs::RunJob runner() const {
        return [waiting = waiting](jobs::Job job) { waiting->push_back(std::move(job)); };
    }
    std::size_t size() const { return waiting->size(); }
    // Runs the oldest job.
    void run_one() {
        if (waiting->empty()) {
            ADD_FAILURE() << "no job to run";
            return;
        }
        auto job = std::move(waiting->front());
        waiting->erase(waiting->begin());
        job();
    }
    // Runs every job, those that jobs start too.
    void run_all() {
        while (!waiting->empty()) run_one();
    }
    // Drops every job unrun: their channels close without an answer.
    void drop_all() { waiting->clear(); }
};

// A recording GPU with the shared pipelines and a render target.
struct Recording {
    Recording() {
        instance = *wgpu::Instance::create({wgpu::BackendKind::Recording, {}});
        recorder = instance.recorder();
        auto dq = *instance.request_adapter({})->request_device({});
        device = dq.device;
        queue = dq.queue;
        pipelines = std::make_shared<rg::GpuPipelines>(rg::create_pipelines(device, wgpu::TextureFormat::Rgba8Unorm));
        target = *device.create_texture(
            {"Target", 400, 300, 1, 1, 1, wgpu::TextureFormat::Rgba8Unorm, wgpu::TextureUsage::RenderAttachment});
        recorder->clear();
    }

    // The commands `render` records inside a pass, as texts.
    template <typename Renderer>
    std::vector<std::string> pass_commands(Renderer& renderer, TimeOfDay time = {}) {
        recorder->clear();
        auto encoder = device.create_command_encoder("Test Encoder");
        {
            auto pass = encoder.begin_render_pass({"Test Pass", {{target.create_view()}}});
            renderer.render(pass, time);
        }
        queue.submit(encoder.finish());
        std::vector<std::string> out;
        for (const auto& e : recorder->events()) {
            if (e.kind == wgpu::EventKind::Submit || e.kind == wgpu::EventKind::BeginRenderPass ||
                e.kind == wgpu::EventKind::EndRenderPass)
                continue;
            out.push_back(e.text);
        }
        recorder->clear();
        return out;
    }

    // The events of one kind whose label is `label`.
    std::vector<wgpu::RecordedEvent> events(wgpu::EventKind kind, std::string_view label) const {
        std::vector<wgpu::RecordedEvent> out;
        for (auto& e : recorder->events_of(kind))
            if (e.label == label) out.push_back(e);
        return out;
    }
    std::vector<std::string> labels(wgpu::EventKind kind) const {
        std::vector<std::string> out;
        for (auto& e : recorder->events_of(kind)) out.push_back(e.label);
        return out;
    }

    wgpu::Instance instance;
    wgpu::Recorder* recorder = nullptr;
    wgpu::Device device;
    wgpu::Queue queue;
    std::shared_ptr<rg::GpuPipelines> pipelines;
    wgpu::Texture target;
};

// One preparation pass over a drawing: its parsed tree, its two caches and sizes.
struct Pass {
    explicit Pass(std::string svg_text = std::string(FACE_SVG), PixelSize window = {400, 300},
                  PixelSize box = {400, 300})
        : svg(std::move(svg_text)),
          tree(*raster::parse_svg_tree(svg)),
          pictures(std::make_shared<el::GroupPictureCache>(svg)),
          window(window),
          box(box) {
        fitted = raster::fitted_size(tree, box.width, box.height);
    }
    el::PrepareContext context(Recording& r) { return context(r.device, r.queue, *r.pipelines); }
    el::PrepareContext context(const wgpu::Device& device, wgpu::Queue& queue, const rg::GpuPipelines& pipelines) {
        return {device, queue, pipelines, svg, tree, cache, pictures, window, box, fitted};
    }
    std::string svg;
    raster::SvgTree tree;
    el::GlyphSetCache cache;
    std::shared_ptr<el::GroupPictureCache> pictures;
    PixelSize window, box, fitted;
};

inline std::vector<float> floats_of(std::span<const std::uint8_t> bytes) {
    std::vector<float> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

}  // namespace element_test
