// Pictures of one group at one scale on its pixel grid.

#include "painter.hpp"

#include <algorithm>
#include <cmath>

namespace horavelle_core::svg::raster::detail {

namespace xml = horavelle_platform::xml;

GroupPainter::GroupPainter(const SvgTree::Impl& impl, xml::NodeId node, const std::string& fragment,
                           const Grid& grid, bool isolates, HandleCache& cache)
    : impl_(impl), node_(node), fragment_(fragment), grid_(grid), cache_(cache), isolates_(isolates) {
    const Box canvas = GroupHandle::canvas_of(impl);
    canvas_fits_ = canvas.width * grid.scale <= MAX_RENDER_SIDE && canvas.height * grid.scale <= MAX_RENDER_SIDE &&
                   grid.origin_on_corner();
}

Drawing<Pixmap> GroupPainter::paint(const PixelBox& box, const PixelBox& anchor) {
    const double scale = grid_.scale;
    const Box units = box.in_units(grid_);
    const bool on_canvas =
        isolates_ ? canvas_fits_ && GroupHandle::canvas_of(impl_).contains(units) : within_cairo_range(units);
    if (!handle_ || (on_canvas ? !on_canvas_ : !handle_->region().contains(units))) {
        on_canvas_ = on_canvas;
        if (on_canvas) {
            handle_.emplace(impl_, node_, cache_);
        } else {
            // Room to grow into without parsing the text again, at little
            // cost for librsvg's intermediate surfaces, which cover it all.
            const double room = std::ceil(std::max(box.width(), box.height()) / 8.0);
            handle_.emplace(impl_, node_, Root::Region, box.grown(room).in_units(grid_), cache_);
        }
    }
    const auto width = static_cast<std::uint32_t>(box.width()), height = static_cast<std::uint32_t>(box.height());
    auto pixmap = Pixmap::create(width, height);
    if (!pixmap) return std::unexpected(Failure::out_of_memory(width, height));
    {
        CairoCanvas cairo(*pixmap, false);
        if (!cairo.ok()) return std::unexpected(Failure::library(cairo.error()));
        // The anchor's corner in double precision, as pictures have always
        // been placed: the float corner a caller receives lies within a
        // hundred-thousandth of a pixel of it.
        const double corner_x = (anchor.left + grid_.x0) / scale, corner_y = (anchor.top + grid_.y0) / scale;
        const auto drawn = handle_->draw(cairo.cr(), fragment_, scale, anchor.left - box.left - corner_x * scale,
                                         anchor.top - box.top - corner_y * scale);
        if (!drawn) return std::unexpected(drawn.error());
    }
    return std::move(*pixmap);
}

bool GroupPainter::within_cairo_range(const Box& units) const {
    constexpr double RANGE = 0x1p22;  // pixels
    const double scale = grid_.scale;
    const Box canvas = GroupHandle::canvas_of(impl_);
    return std::abs(units.x * scale) <= RANGE && std::abs(units.y * scale) <= RANGE &&
           std::abs((units.x + units.width) * scale) <= RANGE && std::abs((units.y + units.height) * scale) <= RANGE &&
           canvas.width * scale <= RANGE && canvas.height * scale <= RANGE;
}

Drawing<Whole> draw_whole(GroupPainter& painter, PixelBox box, const PixelBox& anchor) {
    constexpr int ROUNDS = 12;
    for (int round = 0; round < ROUNDS && drawable(box); ++round) {
        auto picture = painter.paint(box, anchor);
        if (!picture) return std::unexpected(std::move(picture.error()));
        const auto extent = drawn_extent(*picture);
        if (!extent) return std::unexpected(Failure::nothing_drawn());
        if (!extent->reaches_border()) return Whole{std::move(*picture), box, part_of(box, *extent)};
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
    auto pixmap = painter.paint(drawn, drawn);
    if (!pixmap) return std::unexpected(std::move(pixmap.error()));
    return Drawn{std::move(*pixmap), drawn.corner(painter.grid())};
}

}  // namespace horavelle_core::svg::raster::detail
