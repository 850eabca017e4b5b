// Pictures of one group at one scale on its pixel grid.

#include "painter.hpp"

#include <algorithm>
#include <cmath>

namespace horavelle_core::svg::raster::detail {

namespace xml = horavelle_platform::xml;

namespace {

// The longest side of a root viewport that librsvg is asked to fill where it
// may draw through intermediate surfaces. Those cover the viewport rounded
// out to whole pixels and a pixel more; one that cairo cannot make is not
// drawn, and nothing tells.
constexpr double MAX_VIEWPORT_SIDE = MAX_RENDER_SIDE - 2;

}  // namespace

PixelBox region_around(const PixelBox& box) {
    constexpr double ROOM_COST = 4;  // the most the region may hold, in pictures, before the room shrinks
    // A box of 800 by 400 gets 100 pixels on every side, a region of 1000 by 600. One of 800 by 10
    // would become 1000 by 210, 26 times the picture, so each direction falls back to an eighth of
    // its own side: 100 across and 2 down, 1000 by 14.
    const double room = std::ceil(std::max(box.width(), box.height()) / 8);
    double across = room, down = room;
    if ((box.width() + 2 * room) * (box.height() + 2 * room) > ROOM_COST * box.width() * box.height()) {
        across = std::ceil(box.width() / 8);
        down = std::ceil(box.height() / 8);
    }
    // Each edge may take half of what the viewport side leaves free. Where the box alone exceeds
    // MAX_VIEWPORT_SIDE that is negative, and without the bound of 0 the region would be smaller
    // than the box.
    across = std::clamp(std::floor((MAX_VIEWPORT_SIDE - box.width()) / 2), 0.0, across);
    down = std::clamp(std::floor((MAX_VIEWPORT_SIDE - box.height()) / 2), 0.0, down);
    // This ends because the room halves down to 0 and a drawable box alone is within
    // MAX_CROPPED_PIXELS; a larger box must not get here.
    while ((box.width() + 2 * across) * (box.height() + 2 * down) > double(MAX_CROPPED_PIXELS)) {
        across = std::floor(across / 2);
        down = std::floor(down / 2);
    }
    return {box.left - across, box.top - down, box.right + across, box.bottom + down};
}

bool canvas_serves(const SvgTree::Impl& impl, const Grid& grid) {
    const double width = impl.width * grid.scale, height = impl.height * grid.scale;
    return grid.origin_on_corner() && width <= MAX_VIEWPORT_SIDE && height <= MAX_VIEWPORT_SIDE &&
           width * height <= double(MAX_CROPPED_PIXELS);
}

// The tree, the fragment and the cache are held by reference and must outlive the painter.
GroupPainter::GroupPainter(const SvgTree::Impl& impl, xml::NodeId node, const std::string& fragment,
                           const Grid& grid, bool isolates, HandleCache& cache, double max_side)
    : impl_(impl),
      node_(node),
      fragment_(fragment),
      grid_(grid),
      cache_(cache),
      isolates_(isolates),
      max_side_(max_side),
      canvas_serves_(canvas_serves(impl, grid)) {}

Drawing<Pixmap> GroupPainter::paint(const PixelBox& box, const PixelBox& anchor) {
    const double scale = grid_.scale;
    const Box units = box.in_units(grid_);
    const bool on_canvas =
        isolates_ ? canvas_serves_ && GroupHandle::canvas_of(impl_).contains(units) : within_cairo_range(units);
    // The handle is made for the first picture and kept for later ones. Off the canvas it serves
    // while its region contains the new box, which the room from region_around allows for as
    // draw_whole grows the box.
    if (!handle_ || (on_canvas ? !on_canvas_ : !handle_->region().contains(units))) {
        on_canvas_ = on_canvas;
        if (on_canvas) {
            handle_.emplace(impl_, node_, cache_);
        } else {
            handle_.emplace(impl_, node_, Root::Region, region_around(box).in_units(grid_), cache_);
        }
    }
    const auto width = static_cast<std::uint32_t>(box.width()), height = static_cast<std::uint32_t>(box.height());
    auto pixmap = Pixmap::create(width, height);
    if (!pixmap) return std::unexpected(Failure::out_of_memory(width, height));
    {
        CairoCanvas cairo(*pixmap, false);
        if (!cairo.ok()) return std::unexpected(Failure::library(cairo.error()));
        // The anchor's corner is placed in double precision: the float corner
        // a caller receives lies within a hundred-thousandth of a pixel of it.
        const double corner_x = (anchor.left + grid_.x0) / scale, corner_y = (anchor.top + grid_.y0) / scale;
        // The offset brings the anchor's corner to its own pixel of this picture. At scale 2 with
        // x0 = 0, anchor.left = 10 and box.left = 4, corner_x is 5 and the offset 6 - 10 = -4, so
        // unit 5 lands at 5 * 2 - 4 = 6, the anchor's column.
        const auto drawn = handle_->draw(cairo.cr(), fragment_, scale, anchor.left - box.left - corner_x * scale,
                                         anchor.top - box.top - corner_y * scale);
        if (!drawn) return std::unexpected(drawn.error());
    }
    return std::move(*pixmap);
}

bool GroupPainter::within_cairo_range(const Box& units) const {
    // cairo's usual 24.8 fixed point reaches 2^23 pixels either way, so this leaves half of it
    // spare.
    constexpr double RANGE = 0x1p22;  // pixels
    const double scale = grid_.scale;
    const Box canvas = GroupHandle::canvas_of(impl_);
    return std::abs(units.x * scale) <= RANGE && std::abs(units.y * scale) <= RANGE &&
           std::abs((units.x + units.width) * scale) <= RANGE && std::abs((units.y + units.height) * scale) <= RANGE &&
           canvas.width * scale <= RANGE && canvas.height * scale <= RANGE;
}

Drawing<Whole> draw_whole(GroupPainter& painter, PixelBox box, const PixelBox& anchor) {
    constexpr int ROUNDS = 12;
    for (int round = 0; round < ROUNDS && drawable(box, painter.max_side()); ++round) {
        auto picture = painter.paint(box, anchor);
        if (!picture) return std::unexpected(std::move(picture.error()));
        const auto extent = drawn_extent(*picture);
        // An empty picture ends the search at once instead of growing the box, so the first box
        // has to overlap something the group draws.
        if (!extent) return std::unexpected(Failure::nothing_drawn());
        if (!extent->reaches_border()) return Whole{std::move(*picture), box, part_of(box, *extent)};
        // Only the sides that were reached move, by half the box's extent or at least 16 pixels. A
        // box from 0 to 40 reached at left and right becomes -20 to 60.
        const double across = std::max(16.0, std::ceil(box.width() / 2));
        const double down = std::max(16.0, std::ceil(box.height() / 2));
        if (extent->reaches_left) box.left -= across;
        if (extent->reaches_right) box.right += across;
        if (extent->reaches_top) box.top -= down;
        if (extent->reaches_bottom) box.bottom += down;
    }
    return std::unexpected(Failure::too_large(box.width(), box.height()));
}

Drawing<Drawn> on_drawn_box(GroupPainter& painter, const Whole& whole, const PixelBox& anchor) {
    const PixelBox& drawn = whole.drawn;
    if (drawn.left == anchor.left && drawn.top == anchor.top) {
        auto pixmap = cut(whole.picture, within(whole.box, drawn));
        if (!pixmap) return std::unexpected(Failure::out_of_memory(drawn.width(), drawn.height()));
        return Drawn{std::move(*pixmap), drawn.corner(painter.grid())};
    }
    // The drawn box is its own anchor here. It lies inside a box that draw_whole found drawable,
    // so its size needs no new check.
    auto pixmap = painter.paint(drawn, drawn);
    if (!pixmap) return std::unexpected(std::move(pixmap.error()));
    return Drawn{std::move(*pixmap), drawn.corner(painter.grid())};
}

}  // namespace horavelle_core::svg::raster::detail
