// The glyph renderer: one glyph of a shared set at a marker, with an optional
// cross-fade from the glyph shown before.

#include "horavelle_core/renderer/svg/element_glyph.hpp"

#include "renderer/svg/element/whole_value.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace horavelle_core::renderer::svg::element {

namespace {

// A fade is written in whole milliseconds up to 2^64 - 1; longer than the
// clock can count in nanoseconds means "never ends".
std::chrono::nanoseconds fade_length(metadata::parser::FadeDuration fade) {
    // The limit is 9,223,372,036,854 ms, about 292 years. Comparing in milliseconds first keeps
    // the conversion to nanoseconds from overflowing.
    constexpr auto longest_ms = static_cast<std::uint64_t>(std::chrono::nanoseconds::max().count() / 1'000'000);
    if (fade.count() > longest_ms) return std::chrono::nanoseconds::max();
    return std::chrono::milliseconds(static_cast<std::int64_t>(fade.count()));
}

}  // namespace

GlyphRenderer::GlyphRenderer(metadata::parser::ClockElement element, metadata::formula::ValueExpression value_expr,
                             metadata::parser::GlyphPlacement placement, PointF position, Clock clock)
    : element_(std::move(element)),
      value_expr_(std::move(value_expr)),
      prefix_(std::move(placement.prefix)),
      marker_(std::move(placement.marker)),
      position_(position),
      clock_(std::move(clock)) {
    // Without a fade, fade_ stays empty and update switches glyphs at once.
    if (placement.fade) fade_ = fade_length(*placement.fade);
    // The steady clock does not jump when the system time is set, so a running fade keeps its
    // pace.
    if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
}

std::expected<std::unique_ptr<GlyphRenderer>, std::string> GlyphRenderer::create(metadata::parser::ClockElement element,
                                                                                 Clock clock) {
    const auto* sprite = std::get_if<metadata::parser::Sprite>(&element.transform);
    if (sprite == nullptr || !sprite->glyphs) {
        return std::unexpected(fmt::format("GlyphRenderer requires Sprite transform with glyphs, got {}",
                                           metadata::parser::debug_string(element.transform)));
    }
    // The marker's position has to be filled in before this call; here it is only read.
    if (!sprite->glyphs->position) {
        return std::unexpected(
            fmt::format("Marker '{}' of element '{}' was not resolved", sprite->glyphs->marker, element.id));
    }
    // Copies are needed because sprite points into element, which is moved into the renderer
    // below.
    auto value_expr = sprite->value_expr;
    auto placement = *sprite->glyphs;
    const PointF position{placement.position->x, placement.position->y};
    return std::unique_ptr<GlyphRenderer>(
        new GlyphRenderer(std::move(element), std::move(value_expr), std::move(placement), position, std::move(clock)));
}

// Builds everything in locals and stores it only after the last step that can fail, so an error
// leaves the previous set, quads and fade resources in use.
std::expected<void, std::string> GlyphRenderer::prepare(const PrepareContext& context) {
    // The set is looked up by prefix, so glyph elements with the same prefix can share its
    // textures; the quads below belong to this element alone.
    auto set = context.glyph_sets.get_or_build(prefix_, [&] { return build_glyph_set(context, prefix_); });
    if (!set) return std::unexpected(std::move(set.error()));

    std::vector<GlyphRect> rects;
    std::vector<wgpu::Buffer> buffers;
    rects.reserve((*set)->entries.size());
    buffers.reserve((*set)->entries.size());
    // rects and buffers get one item per entry in the same order, so a single glyph index serves
    // the set, the rectangles and the vertex buffers.
    for (std::size_t i = 0; i < (*set)->entries.size(); ++i) {
        const auto rect = place_glyph((*set)->entries[i], position_, (*set)->center_y, (*set)->scale, (*set)->offset);
        const auto quad = window_quad_bytes(rect, context.window_size);
        auto buffer = context.device.create_buffer_init(
            {fmt::format("{} Glyph {} Vertices", element_.id, i), quad, wgpu::BufferUsage::Vertex});
        if (!buffer) return std::unexpected(std::move(buffer.error()));
        rects.push_back(rect);
        buffers.push_back(std::move(*buffer));
    }

    std::optional<FadeResources> fade_resources;
    if (fade_) {
        const auto& fade = context.pipelines.fade_pipeline;
        // The two buffers are rewritten by update during a fade, hence CopyDst. Their sizes must
        // hold what window_quad_bytes and fade_uniform_bytes return.
        auto vertices = context.device.create_buffer(
            {fmt::format("{} Fade Vertices", element_.id), 80, wgpu::BufferUsage::Vertex | wgpu::BufferUsage::CopyDst});
        if (!vertices) return std::unexpected(std::move(vertices.error()));
        auto uniform = context.device.create_buffer(
            {fmt::format("{} Fade Uniform", element_.id), 48, wgpu::BufferUsage::Uniform | wgpu::BufferUsage::CopyDst});
        if (!uniform) return std::unexpected(std::move(uniform.error()));
        auto bind_group = context.device.create_bind_group(
            {fmt::format("{} Fade", element_.id), fade.uniform_layout, {{0, wgpu::BufferBinding{*uniform, 0, {}}}}});
        if (!bind_group) return std::unexpected(std::move(bind_group.error()));
        fade_resources =
            FadeResources{fade.pipeline, std::move(*vertices), std::move(*uniform), std::move(*bind_group)};
    }

    set_ = std::move(*set);
    rects_ = std::move(rects);
    vertex_buffers_ = std::move(buffers);
    fade_resources_ = std::move(fade_resources);
    window_size_ = context.window_size;
    // A new size ends a running fade; the glyph shown stays.
    fading_.reset();
    return {};
}

// Chooses the glyph, starts or ends a fade and, while one runs, writes its quad and uniform for
// render to draw.
void GlyphRenderer::update(wgpu::Queue& queue, const TimeOfDay& time) {
    // Values past the end show the last glyph: with 10 entries, 12 becomes index 9. An empty or
    // absent set gives 0.
    const std::uint32_t last =
        set_ && !set_->entries.empty() ? static_cast<std::uint32_t>(set_->entries.size() - 1) : 0;
    const std::uint32_t index = std::min(last, whole_value(value_expr_, time));
    // Read once, so a fade that starts in this update has an elapsed time of exactly zero below.
    const Instant now = clock_();

    if (!fade_) {
        fading_.reset();
    } else if (current_ && *current_ != index) {
        // A change starts a fade from the glyph shown last, even over a running one.
        fading_ = Fading{now, *current_};
    } else if (fading_ && now - fading_->start >= *fade_) {
        // A fade of 500 ms still blends at 499 ms and is dropped at 500, after which render uses
        // the plain quad again.
        fading_.reset();
    }
    // Has to follow the comparison above, which needs the old index. On the first update there is
    // none, so the first glyph appears without a fade.
    current_ = index;

    // Before a successful prepare, or with an empty set, there are no rectangles to index; the
    // chosen glyph is remembered all the same.
    if (!fading_ || !fade_resources_ || fading_->from >= rects_.size() || index >= rects_.size()) return;
    const GlyphRect& from = rects_[fading_->from];
    const GlyphRect& to = rects_[index];
    const float progress = fade_progress(now - fading_->start, *fade_);
    (void)queue.write_buffer(fade_resources_->uniform, 0, fade_uniform_bytes(from, to, progress));
    // The fade is drawn on one quad that encloses both glyphs: from x 100, width 40, to x 110,
    // width 50 gives left 100 and right 160.
    const float left = static_cast<float>(std::min(from.x, to.x));
    const float top = static_cast<float>(std::min(from.y, to.y));
    // Added in 64 bits, so that position plus width cannot overflow before the conversion to
    // float.
    const float right = static_cast<float>(std::max(std::int64_t{from.x} + from.width, std::int64_t{to.x} + to.width));
    const float bottom =
        static_cast<float>(std::max(std::int64_t{from.y} + from.height, std::int64_t{to.y} + to.height));
    (void)queue.write_buffer(fade_resources_->vertices, 0, window_quad_bytes(left, top, right, bottom, window_size_));
}

void GlyphRenderer::render(wgpu::RenderPass& pass, const TimeOfDay&) {
    // Needs a successful prepare for the set and at least one update for the index.
    if (!set_ || !current_) return;
    const std::size_t n = set_->entries.size();
    if (fading_ && fade_resources_) {
        // The bind groups form an n by n table, with a row for the old glyph and a column for the
        // new: with n = 10, going from 3 to 4 picks entry 34.
        const std::size_t pair = std::size_t{fading_->from} * n + *current_;
        if (pair >= set_->fade_bind_groups.size()) return;
        // The fade leaves its own pipeline on the pass, while the plain path below sets none and
        // relies on the one already there.
        pass.set_pipeline(fade_resources_->pipeline);
        pass.set_vertex_buffer(0, fade_resources_->vertices);
        pass.set_bind_group(0, set_->fade_bind_groups[pair]);
        // The uniform buffer holds a single block, so its offset is zero.
        const std::uint32_t offsets[] = {0};
        pass.set_bind_group(1, fade_resources_->bind_group, offsets);
        pass.draw_indexed(6, 1, 0, 0, 0);
        return;
    }
    // The index is checked against both lists, as the bind group comes from the shared set and the
    // quad from this element.
    if (*current_ >= n || *current_ >= vertex_buffers_.size()) return;
    pass.set_vertex_buffer(0, vertex_buffers_[*current_]);
    pass.set_bind_group(0, set_->entries[*current_].texture.bind_group);
    pass.draw_indexed(6, 1, 0, 0, 0);
}

}  // namespace horavelle_core::renderer::svg::element
