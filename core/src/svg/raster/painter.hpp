#pragma once
// The painter: one group drawn alone at one scale on pictures that each cover
// a rectangle of whole pixels of one grid, the way the whole drawing is
// drawn, and grown until they hold all that the group draws.

#include "failure.hpp"
#include "group_handle.hpp"
#include "pixel_grid.hpp"

#include <optional>
#include <string>

namespace horavelle_core::svg::raster::detail {

// The region of a copy that draws `box` (drawable), with room around the
// box to grow into without parsing the text again. librsvg's intermediate
// surfaces cover the whole region, so its cost follows the picture's: the
// room is an eighth of the picture's longer side on every side, but across a
// long thin picture, where that would make the region more than four times
// the picture, an eighth of its own extent; and the region stays a viewport
// that may be filled.
PixelBox region_around(const PixelBox& box);

// Whether a group that draws through intermediate surfaces can be drawn on
// the drawing's canvas at this grid: the canvas's corner falls on a pixel
// corner (the surfaces start there, and are not resampled), and the canvas's
// viewport, which they cover, is no larger than a picture may be.
bool canvas_serves(const SvgTree::Impl& impl, const Grid& grid);

// The group is drawn onto a cairo image surface under a root viewport whose
// corner lies on the pixel grid. librsvg draws a group's opacity, masks and
// filters through intermediate surfaces that start at that corner and that
// cover only that viewport. Such a group (`isolates`) is drawn on the
// drawing's canvas where the picture lies on it and the canvas serves (see
// canvas_serves), else on a copy whose root viewport is a region around the
// picture. Any other group is drawn on the canvas where the picture's place
// stays within the range of cairo's coordinates, else on such a copy too.
class GroupPainter {
public:
    // No picture is drawn with a side above `max_side`.
    GroupPainter(const SvgTree::Impl& impl, horavelle_platform::xml::NodeId node, const std::string& fragment,
                 const Grid& grid, bool isolates, HandleCache& cache, double max_side = MAX_RENDER_SIDE);

    const Grid& grid() const { return grid_; }
    double max_side() const { return max_side_; }

    // The picture of `box` (which must be drawable), drawn with the corner of
    // `anchor` exactly at that box's pixel.
    Drawing<Pixmap> paint(const PixelBox& box, const PixelBox& anchor);

private:
    // Whether the canvas's viewport, placed for this picture, stays well
    // inside the range of cairo's fixed-point coordinates.
    bool within_cairo_range(const Box& units) const;

    const SvgTree::Impl& impl_;
    horavelle_platform::xml::NodeId node_;
    const std::string& fragment_;
    Grid grid_;
    HandleCache& cache_;
    bool isolates_ = false;
    double max_side_ = MAX_RENDER_SIDE;
    bool canvas_serves_ = false;
    bool on_canvas_ = false;
    std::optional<GroupHandle> handle_;
};

// A group drawn alone at one scale: the picture and the corner at its pixel
// (0, 0).
struct Drawn {
    Pixmap pixmap;
    PointF origin;
};

// A picture on which nothing drawn reaches the border, so it holds all that
// the group draws, and the pixels of it that are drawn at all.
struct Whole {
    Pixmap picture;
    PixelBox box;
    PixelBox drawn;
};

// The group drawn on pictures of growing boxes, starting from `box`, until
// nothing reaches a picture's border; `anchor` places the grid's pixels (its
// corner exactly where the caller will take it to be). A picture that would
// grow past what a group may ask for or the painter's largest side (or the
// rounds that may take) is too large: a face's group is untrusted. Nothing
// drawn at all is a failure too.
Drawing<Whole> draw_whole(GroupPainter& painter, PixelBox box, const PixelBox& anchor);

// The group on the box of its drawn pixels, with that box's corner exactly at
// pixel (0, 0): cut from the whole picture where its pixels are already
// placed so, else drawn once more.
Drawing<Drawn> on_drawn_box(GroupPainter& painter, const Whole& whole, const PixelBox& anchor);

}  // namespace horavelle_core::svg::raster::detail
