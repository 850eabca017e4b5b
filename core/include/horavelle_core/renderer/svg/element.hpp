#pragma once
// The moving parts of an SVG face: one element renderer per visible clock
// element (hand, digit, sprite, glyph), then the badge.
//
//     GlyphSetCache glyph_sets;                    // one per pass, as is this:
//     auto pictures = std::make_shared<GroupPictureCache>(std::string(face_svg));
//     PrepareContext context{device, queue, *pipelines, face_svg, tree, glyph_sets,
//                            pictures, window_size, box_size, fitted_size};
//     auto renderer = create_element_renderer(std::move(element), run_job);   // or an error text
//     if (auto ok = (*renderer)->prepare(context); !ok) ...                    // error text
//     // every frame, event-loop thread:
//     renderer->update(queue, now);
//     pass.set_pipeline(renderer->uses_dynamic_pipeline() ? dynamic : static);
//     renderer->render(pass, now);
//     // the next frame soon while renderer->needs_frequent_updates() or ->result_waiting()
//
// The concrete renderers are declared in element_hand.hpp, element_digit.hpp,
// element_sprite.hpp, element_glyph.hpp and element_badge.hpp (BadgeRenderer,
// which belongs to no clock element and is appended last).
//
// Threads: a renderer is made and first prepared on a worker thread, then moved
// to the event-loop thread and used only there. A digit draws its new values in
// jobs that it starts from `update`; a job shares the pass's GroupPictureCache,
// which locks, and answers over a one-shot channel. The pass's GlyphSetCache
// locks too.

#include "horavelle_core/metadata/model.hpp"
#include "horavelle_core/renderer/gpu.hpp"
#include "horavelle_core/renderer/svg/jobs.hpp"
#include "horavelle_core/svg/raster.hpp"
#include "horavelle_core/time_of_day.hpp"

#include <horavelle_platform/gpu.hpp>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace horavelle_core::renderer::svg::element {

namespace wgpu = horavelle_platform::gpu;
using horavelle_core::svg::raster::PixelSize;
using horavelle_core::svg::raster::SvgTree;

class GlyphSet;  // element_glyph.hpp

// The glyph sets already built in one pass, by set name, so that a set is
// rasterised once per pass however many elements show it. Made anew (empty)
// for every pass; the sets live on in the renderers that hold them.
class GlyphSetCache {
public:
    using Build = std::function<std::expected<std::shared_ptr<const GlyphSet>, std::string>()>;

    GlyphSetCache() = default;
    GlyphSetCache(const GlyphSetCache&) = delete;
    GlyphSetCache& operator=(const GlyphSetCache&) = delete;

    // The set called `name`: a share of the cached one, or, on a miss, the one
    // `build` makes while the lock is held (so two callers never build one set
    // twice), which is then cached. A failed build leaves the cache as it was
    // and gives its text. When a build once ended by an exception the cache is
    // poisoned and every later call gives "Glyph set cache is poisoned".
    std::expected<std::shared_ptr<const GlyphSet>, std::string> get_or_build(std::string_view name, const Build& build);

    // Number of sets held.
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    bool poisoned_ = false;
    std::map<std::string, std::shared_ptr<const GlyphSet>, std::less<>> sets_;
};

// The pictures of whole groups that the elements of one pass show, each the
// size of the fitted face (as a hand's, a digit's or a sprite's texture), by
// what decides the picture: the group's id and, for a digit, the text it shows.
// Elements that show the same picture share one texture: a face whose thousands
// of elements name one group costs one picture, not thousands.
//
// Made anew for every pass (first preparation, restyle, resize) with a copy of
// the pass's face text, from which digits draw their values in later frames; a
// digit and its drawing jobs keep a share of the cache for that. The cache
// holds no picture itself: a picture lives while an element shows it, so a
// seconds digit keeps one texture, not sixty. A shared picture keeps the label
// that the element which drew it gave it; hands and digits of one group, and
// sprites of one group, all give the same.
//
// Any thread may use it: the pass's preparation, and the jobs that draw its
// digits' values. Its lock is held only to look up and store; a picture is
// drawn without it, once: whoever asks for a picture that is being drawn waits
// for that draw rather than drawing it again. The pictures themselves may be
// released on any thread.
class GroupPictureCache {
public:
    using Picture = std::shared_ptr<const gpu::TextureBinding>;
    using Draw = std::function<std::expected<gpu::TextureBinding, std::string>()>;

    explicit GroupPictureCache(std::string face_svg);
    GroupPictureCache(const GroupPictureCache&) = delete;
    GroupPictureCache& operator=(const GroupPictureCache&) = delete;

    // The face text of the pass, recoloured, every element still in it.
    const std::string& face_svg() const { return face_svg_; }

    // The picture of `group` showing `text` (none: the group as the face draws
    // it): a share of one that an element still shows, the one being drawn
    // when it is ready, or, when there is neither, the one `draw` makes. A
    // failed draw leaves the cache as it was and gives its text; a caller that
    // waited for it then draws with its own `draw`.
    std::expected<Picture, std::string> get_or_draw(std::string_view group, std::optional<std::string_view> text,
                                                    const Draw& draw);

    // The number of pictures that some element still shows.
    std::size_t size() const;

private:
    struct Key {
        std::string group;
        std::optional<std::string> text;
        auto operator<=>(const Key&) const = default;
    };
    struct Entry {
        std::weak_ptr<const gpu::TextureBinding> picture;
        // A caller draws this picture now, without the lock.
        bool drawing = false;
    };

    const std::string face_svg_;
    mutable std::mutex mutex_;
    // Told whenever a draw ends, drawn or not.
    std::condition_variable drawn_;
    std::map<Key, Entry> pictures_;
    // The map is swept of pictures nobody shows when it reaches this size.
    std::size_t sweep_at_;
};

// What `prepare` receives: borrowed values, valid for one call; a renderer
// copies what it keeps.
struct PrepareContext {
    const wgpu::Device& device;
    wgpu::Queue& queue;
    const gpu::GpuPipelines& pipelines;
    // The current style's face text: recoloured, every element and hidden part still in it.
    std::string_view face_svg;
    // `face_svg` parsed once for the pass.
    const SvgTree& tree;
    GlyphSetCache& glyph_sets;
    // The pass's group pictures; a renderer that draws after `prepare` keeps a share.
    std::shared_ptr<GroupPictureCache> group_pictures;
    // The window's inner size in physical pixels.
    PixelSize window_size;
    // The clock's box: each window side times the size factor, rounded, at least 1.
    PixelSize box_size;
    // The drawing fitted into the box, aspect kept; full-face textures cover
    // this rectangle centred in the window.
    PixelSize fitted_size;
};

// One moving part of an SVG face.
class ElementRenderer {
public:
    virtual ~ElementRenderer() = default;

    // Rasterises the element's drawings and makes its GPU objects for the
    // context's sizes, replacing those of an earlier call. Called once, on a
    // worker, after the renderer is made: a new size gets new renderers.
    virtual std::expected<void, std::string> prepare(const PrepareContext& context) = 0;
    // Evaluates the element's formula and writes uniforms or picks what to
    // draw. Once per frame before the pass is recorded; never fails.
    virtual void update(wgpu::Queue& queue, const TimeOfDay& time) = 0;
    // Records the element's draw. The pass has the shared quad at vertex slot 0,
    // the shared index buffer (six 16-bit indices) and the Dynamic pipeline bound
    // when `uses_dynamic_pipeline()`, the Static one otherwise. Records nothing
    // before a successful `prepare`.
    virtual void render(wgpu::RenderPass& pass, const TimeOfDay& time) = 0;
    // While true for any renderer the face is drawn again 16 ms after the frame.
    virtual bool needs_frequent_updates() const { return false; }
    // True from the end of a job that the renderer started until `update` takes
    // what it made: the face is then drawn again 16 ms after the last frame, or
    // at once when that is past, rather than at the next regular frame.
    virtual bool result_waiting() const { return false; }
    // Which pipeline the clock pass binds before `render`.
    virtual bool uses_dynamic_pipeline() const { return false; }
};

// The number of numbered sub-drawings prefix_0, prefix_1, ... prefix_9 that the
// drawing holds, counting up to the first missing id, but at least 1 (so that a
// missing prefix_0 fails when it is drawn rather than drawing nothing).
std::uint32_t count_glyphs(const SvgTree& tree, std::string_view prefix);

// The renderer for a clock element, chosen by its transform: Rotate -> hand,
// Text -> digit, Sprite with glyphs -> glyph, Sprite without -> sprite. It holds
// no GPU objects until `prepare`. A digit starts its jobs with `run_job` (none:
// each on a detached thread). The only error through this path is
// "Marker '{}' of element '{}' was not resolved".
std::expected<std::unique_ptr<ElementRenderer>, std::string> create_element_renderer(
    metadata::parser::ClockElement element, jobs::RunJob run_job = {});

}  // namespace horavelle_core::renderer::svg::element
