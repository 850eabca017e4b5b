#pragma once
// Glyph sets: families of alternative drawings name_0 .. name_9 in the face,
// rasterised once per pass and shared by every element that shows them; and the
// glyph renderer, which shows one glyph of a set centred on a marker and can
// cross-fade from the glyph it showed to the next.

#include "horavelle_core/renderer/svg/element.hpp"
#include "horavelle_core/renderer/svg/element_quad.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace horavelle_core::renderer::svg::element {

using horavelle_core::svg::raster::PointF;
using horavelle_core::svg::raster::RectF;

// The rasterised glyphs of one set, their textures and the n x n fade bind
// groups; never changed after it is built.
class GlyphSet {
public:
    struct Entry {
        RectF visible;                // box of the pixels with alpha >= 16, drawing units
        PointF origin;                // top-left corner of the glyph's layer box, drawing units
        PixelSize size;               // the texture's size (the whole layer box)
        gpu::TextureBinding texture;  // "Glyph {name} {i} Texture"
    };

    std::string name;
    std::vector<Entry> entries;
    // From glyph i to glyph j at i x n + j, "{name} Fade {i} to {j}".
    std::vector<wgpu::BindGroup> fade_bind_groups;
    // Middle between the highest visible top and the lowest visible bottom of
    // all glyphs, drawing units; 0 without glyphs.
    float center_y = 0;
    // Top-left corner of the fitted rectangle in the window, pixels.
    PointF offset;
    // Pixels per drawing unit.
    float scale = 1;
};

// Builds the set `name` for the context's drawing and sizes. The first glyph
// that cannot be drawn fails the build with the rasteriser's text.
std::expected<std::shared_ptr<const GlyphSet>, std::string> build_glyph_set(const PrepareContext& context,
                                                                            std::string_view name);

// Pixels per drawing unit of the face fitted into the box: min(box w / drawing w, box h / drawing h),
// the other quotient when one is not a number.
float fit_scale(float drawing_width, float drawing_height, PixelSize box);

// A glyph's rectangle in window pixels.
struct GlyphRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const GlyphRect&, const GlyphRect&) = default;
};

// Places a glyph so that its visible horizontal centre and the set's common
// vertical centre fall on `position` (drawing units), rounded half away from zero.
GlyphRect place_glyph(const GlyphSet::Entry& glyph, PointF position, float center_y, float scale, PointF offset);

// The quad of a glyph's rectangle in a window of `window` (element_quad.hpp),
// its right and bottom edges summed as integers first.
std::array<std::uint8_t, 80> window_quad_bytes(const GlyphRect& rect, PixelSize window);

// The Fade Shader's 48-byte uniform: from_rect, to_rect, progress, padding.
std::array<std::uint8_t, 48> fade_uniform_bytes(const GlyphRect& from, const GlyphRect& to, float progress);

// elapsed / duration in 32-bit float seconds, at most 1 (1 for a zero duration).
float fade_progress(std::chrono::nanoseconds elapsed, std::chrono::nanoseconds duration);

class GlyphRenderer final : public ElementRenderer {
public:
    using Instant = std::chrono::steady_clock::time_point;
    // The monotonic clock the fades are timed with.
    using Clock = std::function<Instant()>;

    // Refuses an element that is not a Sprite with glyphs
    // ("GlyphRenderer requires Sprite transform with glyphs, got {:?}") and one
    // whose marker has no position ("Marker '{}' of element '{}' was not resolved").
    static std::expected<std::unique_ptr<GlyphRenderer>, std::string> create(metadata::parser::ClockElement element,
                                                                             Clock clock = {});

    std::expected<void, std::string> prepare(const PrepareContext& context) override;
    void update(wgpu::Queue& queue, const TimeOfDay& time) override;
    void render(wgpu::RenderPass& pass, const TimeOfDay& time) override;
    // True exactly while a fade runs.
    bool needs_frequent_updates() const override { return fading_.has_value(); }

    struct Fading {
        Instant start;
        std::uint32_t from = 0;
    };

    const metadata::parser::ClockElement& element() const { return element_; }
    const std::shared_ptr<const GlyphSet>& set() const { return set_; }
    const std::vector<GlyphRect>& rects() const { return rects_; }
    std::optional<std::uint32_t> current() const { return current_; }
    std::optional<Fading> fading() const { return fading_; }
    bool has_fade_resources() const { return fade_resources_.has_value(); }

private:
    struct FadeResources {
        wgpu::RenderPipeline pipeline;  // the shared "Fade Pipeline"
        wgpu::Buffer vertices;          // "{id} Fade Vertices"
        wgpu::Buffer uniform;           // "{id} Fade Uniform"
        wgpu::BindGroup bind_group;     // "{id} Fade"
    };

    GlyphRenderer(metadata::parser::ClockElement element, metadata::formula::ValueExpression value_expr,
                  metadata::parser::GlyphPlacement placement, PointF position, Clock clock);

    metadata::parser::ClockElement element_;
    metadata::formula::ValueExpression value_expr_;
    std::string prefix_;
    std::string marker_;
    std::optional<std::chrono::nanoseconds> fade_;
    PointF position_;
    Clock clock_;
    std::shared_ptr<const GlyphSet> set_;
    std::vector<GlyphRect> rects_;
    std::vector<wgpu::Buffer> vertex_buffers_;
    std::optional<FadeResources> fade_resources_;
    PixelSize window_size_{};
    std::optional<std::uint32_t> current_;
    std::optional<Fading> fading_;
};

}  // namespace horavelle_core::renderer::svg::element
