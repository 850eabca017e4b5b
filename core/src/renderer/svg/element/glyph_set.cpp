// Building a glyph set: its glyphs rasterised at the face's scale, their
// textures and the fade bind groups between every pair.

#include "horavelle_core/renderer/svg/element_glyph.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace horavelle_core::renderer::svg::element {

// Builds what a face needs to draw and fade one set of numbered glyphs. The groups are counted in
// the drawing and rendered in one call, and each raster is uploaded as a texture in the order of
// its number. The fade bind groups refer to the views of those textures, so they can be made only
// once all entries exist. The first failure ends the build and hands its text back, and the
// unfinished set is released with its last pointer.
std::expected<std::shared_ptr<const GlyphSet>, std::string> build_glyph_set(const PrepareContext& context,
                                                                            std::string_view name) {
    auto set = std::make_shared<GlyphSet>();
    set->name = std::string(name);
    set->scale = fit_scale(context.tree.width(), context.tree.height(), context.box_size);
    // Half of the space the fitted picture leaves free, which centres it: a fitted width of 600 in
    // a window of 800 gives 100.
    set->offset = {
        (static_cast<float>(context.window_size.width) - static_cast<float>(context.fitted_size.width)) / 2,
        (static_cast<float>(context.window_size.height) - static_cast<float>(context.fitted_size.height)) / 2};

    const std::uint32_t count = count_glyphs(context.tree, name);
    std::vector<std::string> ids;
    ids.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) ids.push_back(fmt::format("{}_{}", name, i));
    // Each glyph becomes a texture: one larger than the device takes is
    // refused before it is drawn.
    auto cropped = horavelle_core::svg::raster::render_groups_cropped(
        context.tree, ids, set->scale, context.device.limits().max_texture_dimension_2d);
    if (!cropped) return std::unexpected(std::move(cropped.error()));
    auto& rasters = *cropped;

    for (std::uint32_t i = 0; i < count; ++i) {
        auto& raster = rasters[i];
        auto texture = gpu::create_texture_bind_group(context.device, context.queue, raster.pixmap,
                                                      fmt::format("Glyph {} Texture", fmt::format("{} {}", name, i)));
        if (!texture) return std::unexpected(std::move(texture.error()));
        set->entries.push_back({raster.visible, raster.origin, raster.pixmap.size(), std::move(*texture)});
        (void)std::move(raster.pixmap).take_data();  // the pixels are on the GPU now
    }

    // Without entries the infinities would stay and their sum would be not-a-number, so an empty
    // set keeps the initial `center_y`.
    if (!set->entries.empty()) {
        float top = std::numeric_limits<float>::infinity();
        float bottom = -std::numeric_limits<float>::infinity();
        for (const auto& entry : set->entries) {
            top = std::min(top, entry.visible.top);
            bottom = std::max(bottom, entry.visible.bottom);
        }
        set->center_y = (top + bottom) / 2;
    }

    const auto& fade = context.pipelines.fade_pipeline;
    set->fade_bind_groups.reserve(std::size_t{count} * count);
    // Row by row, the pair from i to j lands at i * count + j: with ten glyphs, 3 to 4 is at 34.
    // Pairs of a glyph with itself are made too, which keeps this index simple.
    for (std::uint32_t i = 0; i < count; ++i) {
        for (std::uint32_t j = 0; j < count; ++j) {
            auto group = context.device.create_bind_group(
                {fmt::format("{} Fade {} to {}", name, i, j),
                 fade.digits_layout,
                 {{0, set->entries[i].texture.view}, {1, set->entries[j].texture.view}, {2, fade.sampler}}});
            if (!group) return std::unexpected(std::move(group.error()));
            set->fade_bind_groups.push_back(std::move(*group));
        }
    }
    return set;
}

}  // namespace horavelle_core::renderer::svg::element
