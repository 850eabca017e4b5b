// A group cut to its box at one scale.

#include "group_crop.hpp"

#include "crop_way.hpp"
#include "extent.hpp"
#include "fitting.hpp"
#include "isolation.hpp"
#include "viewport_dependence.hpp"

#include <algorithm>
#include <cmath>

namespace horavelle_core::svg::raster::detail {

namespace xml = horavelle_platform::xml;

namespace {

// Pixels all round librsvg's box that a first picture takes in, to see
// whether anything is drawn past it.
constexpr double MARGIN = 2;

// librsvg's box of a group at one scale, as a crop on it is drawn: its
// top-left corner, in float as the caller receives it, at pixel (0, 0), and
// ceil(side * scale) pixels a side; on the drawing's own canvas where the box
// lies inside it, else on a copy whose root viewBox is the box.
struct KnownBox {
    RectF bounds;
    std::uint32_t width = 0, height = 0;  // pixels
    bool inside_canvas = false;

    // Its grid: pixel (0, 0) has the box's corner.
    Grid grid(float scale) const {
        return {double(scale), double(bounds.left) * double(scale), double(bounds.top) * double(scale)};
    }
    PixelBox pixels() const { return {0, 0, double(width), double(height)}; }
};

// None where the box makes no picture that can be drawn at the scale.
std::optional<KnownBox> known_box(const SvgTree::Impl& impl, const Box& box, float scale) {
    KnownBox known{box.to_rect()};
    const RectF& b = known.bounds;
    known.width = truncate_to_u32(std::ceil((b.right - b.left) * scale));
    known.height = truncate_to_u32(std::ceil((b.bottom - b.top) * scale));
    if (!drawable({0, 0, double(known.width), double(known.height)})) return std::nullopt;
    known.inside_canvas =
        box.x >= 0 && box.y >= 0 && box.x + box.width <= impl.width && box.y + box.height <= impl.height;
    return known;
}

// The picture of `box` (pixels of the known box's grid, holding that box),
// drawn as the known box is drawn and moved by whole pixels. Drawn on the
// known box alone, these are that box's pixels. A picture around it is drawn
// only to see what lies around it, with the box itself left out (`around`):
// its pixels come out the same but for the last step of gradients and image
// filtering, which cairo places by the middle of what each operation covers.
Drawing<Pixmap> draw_known(const SvgTree::Impl& impl, xml::NodeId node, const std::string& fragment, float scale,
                           const KnownBox& known, const PixelBox& box, HandleCache& cache, bool around = false) {
    const auto width = static_cast<std::uint32_t>(box.width()), height = static_cast<std::uint32_t>(box.height());
    auto pixmap = Pixmap::create(width, height);
    if (!pixmap) return std::unexpected(Failure::out_of_memory(width, height));
    const RectF& b = known.bounds;
    const Box units{b.left, b.top, double(b.right) - b.left, double(b.bottom) - b.top};
    const GroupHandle handle(impl, node, known.inside_canvas ? Root::Canvas : Root::Box, units, cache);
    {
        CairoCanvas cairo(*pixmap, false, -box.left, -box.top);
        if (!cairo.ok()) return std::unexpected(Failure::library(cairo.error()));
        if (around) {
            // Four bands of whole pixels round the box: cairo then works on
            // those pixels alone wherever it can.
            const PixelBox in = known.pixels();
            cairo_t* cr = cairo.cr();
            cairo_rectangle(cr, box.left, box.top, box.width(), in.top - box.top);
            cairo_rectangle(cr, box.left, in.bottom, box.width(), box.bottom - in.bottom);
            cairo_rectangle(cr, box.left, in.top, in.left - box.left, in.height());
            cairo_rectangle(cr, in.right, in.top, box.right - in.right, in.height());
            cairo_clip(cr);
        }
        const auto drawn = handle.draw(cairo.cr(), fragment, scale, -double(b.left) * scale, -double(b.top) * scale);
        if (!drawn) return std::unexpected(drawn.error());
    }
    return std::move(*pixmap);
}

// What a picture around the known box tells of it.
enum class Verdict {
    Holds,    // no pixel of alpha COUNTED_ALPHA or more lies outside the box
    Misses,   // some do: the box is what is drawn
    Unknown,  // the drawing reaches the picture's border: what lies beyond is not seen
};

struct Judgement {
    Verdict verdict = Verdict::Holds;
    PixelBox drawn;  // with Misses: the box and what is drawn outside it
};

Judgement judge(const Pixmap& picture, const PixelBox& box, const PixelBox& known) {
    const auto drawn = drawn_extent(picture);
    if (!drawn) return {};
    if (drawn->reaches_border()) return {Verdict::Unknown, {}};
    const auto counted = drawn_extent(picture, COUNTED_ALPHA);
    if (!counted || known.holds(part_of(box, *counted))) return {};
    return {Verdict::Misses, known.united(part_of(box, *drawn))};
}

// Where the group draws on the canvas and as far again past each of its
// sides, seen at no more than twice the looking scale: for a group whose
// images librsvg's box may miss. None when nothing is drawn there.
std::optional<Box> search_around_canvas(const SvgTree::Impl& impl, xml::NodeId node, const std::string& fragment,
                                        double scale, bool isolates, HandleCache& cache) {
    const Grid grid{std::min(scale, 2 * looking_scale(impl))};
    const Box canvas = GroupHandle::canvas_of(impl);
    const PixelBox box =
        covering({canvas.x - canvas.width, canvas.y - canvas.height, 3 * canvas.width, 3 * canvas.height}, grid, 0);
    if (!drawable(box)) return std::nullopt;
    GroupPainter painter(impl, node, fragment, grid, isolates, cache);
    const auto picture = painter.paint(box, box);
    const auto drawn = picture ? drawn_extent(*picture) : std::nullopt;
    if (!drawn) return std::nullopt;
    // A pixel more all round: what covers a pixel here may cover its neighbour at the target scale.
    return part_of(box, *drawn).grown(1).in_units(grid);
}

}  // namespace

double looking_scale(const SvgTree::Impl& impl) { return 256.0 / std::max(impl.width, impl.height); }

Drawing<Drawn> draw_where_seen(const SvgTree::Impl& impl, xml::NodeId node, const std::string& fragment,
                               double scale, const Sighting& sighting, bool isolates, HandleCache& cache,
                               double max_side) {
    if (!(scale > 0) || !std::isfinite(scale)) return std::unexpected(Failure::nothing_drawn());
    const Grid grid{scale};
    const std::optional<Box> seen = sighting.seen();
    PixelBox guess = covering(seen ? *seen : GroupHandle::canvas_of(impl), grid, 0);
    // The first picture of a group whose filter regions are too large to draw
    // covers only what it draws before its filters.
    if (!drawable(guess, max_side) && sighting.core()) guess = covering(*sighting.core(), grid, 0);
    GroupPainter painter(impl, node, fragment, grid, isolates, cache, max_side);
    auto whole = draw_whole(painter, guess.grown(MARGIN), guess);
    if (!whole && whole.error().kind != Failure::Kind::Library && whole.error().kind != Failure::Kind::OutOfMemory &&
        sighting.may_miss_images()) {
        if (const auto found = search_around_canvas(impl, node, fragment, scale, isolates, cache)) {
            guess = covering(*found, grid, 0);
            whole = draw_whole(painter, guess.grown(MARGIN), guess);
        }
    }
    if (!whole) return std::unexpected(std::move(whole.error()));
    return on_drawn_box(painter, *whole, guess);
}

namespace {

// draw_cropped where librsvg's box is taken at its word.
Drawing<Drawn> crop_as_sighted(const SvgTree::Impl& impl, xml::NodeId node, const std::string& fragment, float scale,
                               const Sighting& sighting, bool isolates, HandleCache& cache, double max_side) {
    const auto known = sighting.known ? known_box(impl, *sighting.known, scale) : std::nullopt;
    if (!known) return draw_where_seen(impl, node, fragment, scale, sighting, isolates, cache, max_side);

    const Grid grid = known->grid(scale);
    const PixelBox inner = known->pixels();
    // The first picture also takes in where librsvg sees anything else drawn
    // (images, whose box its ink box leaves out), and where a group whose
    // images librsvg's box may miss is found to draw.
    PixelBox box = inner.grown(MARGIN);
    const auto take_in = [&](const Box& more) {
        const PixelBox wider = box.united(covering(more, grid, MARGIN));
        if (drawable(wider, max_side)) box = wider;
    };
    if (const auto seen = sighting.seen()) take_in(*seen);
    if (!sighting.holds_images) {
        if (const auto found = search_around_canvas(impl, node, fragment, scale, isolates, cache)) take_in(*found);
    }
    if (!drawable(box, max_side)) return draw_where_seen(impl, node, fragment, scale, sighting, isolates, cache, max_side);

    const CropWay way = crop_way({
        .isolates = isolates,
        .box_inside_canvas = known->inside_canvas,
        .canvas_serves = canvas_serves(impl, grid),
        .depends_on_viewport = !known->inside_canvas && depends_on_viewport(impl, node),
        .picture_inside_canvas = GroupHandle::canvas_of(impl).contains(box.in_units(grid)),
    });
    GroupPainter painter(impl, node, fragment, grid, isolates, cache, max_side);

    // What lies around the box: on a picture drawn as the box is, where that
    // shows it all, else (or where the drawing runs on past that picture) on
    // the painter's whole picture around the box.
    Judgement judgement{Verdict::Unknown, {}};
    if (way == CropWay::OnItsBox) {
        const auto picture = draw_known(impl, node, fragment, scale, *known, box, cache, true);
        if (!picture) return std::unexpected(picture.error());
        judgement = judge(*picture, box, inner);
    }
    std::optional<Whole> whole;
    if (judgement.verdict == Verdict::Unknown) {
        auto drawn = draw_whole(painter, box, inner);
        if (!drawn) return std::unexpected(std::move(drawn.error()));
        whole = std::move(*drawn);
        judgement = judge(whole->picture, whole->box, inner);
    }

    // The crop's box: librsvg's box where it holds every counted pixel, else
    // the box of what is drawn.
    if (judgement.verdict == Verdict::Holds) {
        const PointF corner{known->bounds.left, known->bounds.top};
        if (way == CropWay::ByPainter) {
            auto pixmap = cut(whole->picture, within(whole->box, inner));
            if (!pixmap) return std::unexpected(Failure::out_of_memory(known->width, known->height));
            return Drawn{std::move(*pixmap), corner};
        }
        auto pixmap = draw_known(impl, node, fragment, scale, *known, inner, cache);
        if (!pixmap) return std::unexpected(pixmap.error());
        return Drawn{std::move(*pixmap), corner};
    }
    if (whole) return on_drawn_box(painter, *whole, inner);
    auto pixmap = painter.paint(judgement.drawn, judgement.drawn);
    if (!pixmap) return std::unexpected(pixmap.error());
    return Drawn{std::move(*pixmap), judgement.drawn.corner(grid)};
}

bool shows_nothing(const Drawing<Drawn>& drawn) {
    if (!drawn) return drawn.error().kind == Failure::Kind::NothingDrawn;
    return !drawn_extent(drawn->pixmap, COUNTED_ALPHA);
}

}  // namespace

Drawing<Drawn> draw_cropped(const SvgTree::Impl& impl, xml::NodeId node, const std::string& fragment, float scale,
                            const Sighting& sighting, HandleCache& cache, double max_side) {
    if (!(scale > 0) || !std::isfinite(scale)) return std::unexpected(Failure::nothing_drawn());
    const bool isolates = may_isolate(impl, node);
    auto drawn = crop_as_sighted(impl, node, fragment, scale, sighting, isolates, cache, max_side);
    if (sighting.images_moved && shows_nothing(drawn)) {
        // The measuring copy placed a picture where librsvg does not draw it:
        // its box proves nothing, and the group is looked for as if librsvg
        // had seen nothing.
        Sighting unseen;
        unseen.holds_images = sighting.holds_images;
        unseen.images_moved = true;
        return draw_where_seen(impl, node, fragment, scale, unseen, isolates, cache, max_side);
    }
    return drawn;
}

}  // namespace horavelle_core::svg::raster::detail
