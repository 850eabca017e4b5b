#pragma once
// One group drawn alone at one scale and cut to its box.
//
// The crop's box is librsvg's box of the group (its ink and the reach of its
// filters) where that box holds every pixel the group draws with an alpha of
// COUNTED_ALPHA or more: its top-left corner, in float as the caller
// receives it, at pixel (0, 0), and ceil(side * scale) pixels a side. Where
// something counted lies past it, or where librsvg gives no box that can be
// drawn at the scale within the caller's largest side (a far-reaching filter
// region, say), the crop's box is the whole pixels of what the group
// is seen to draw, counted on the grid of librsvg's box (or of the drawing's
// origin where there is none). crop_way.hpp tells how its pixels are drawn.

#include "failure.hpp"
#include "group_handle.hpp"
#include "painter.hpp"
#include "sighting.hpp"

#include <string>

namespace horavelle_core::svg::raster::detail {

// The group at `scale`, cut to its box, its corner at pixel (0, 0). No
// picture with a side above `max_side` is drawn: a crop that would be larger
// is too large.
Drawing<Drawn> draw_cropped(const SvgTree::Impl& impl, horavelle_platform::xml::NodeId node,
                            const std::string& fragment, float scale, const Sighting& sighting, HandleCache& cache,
                            double max_side = MAX_RENDER_SIDE);

// The group at `scale` on the box of what it is seen to draw, without
// librsvg's box: a picture around where librsvg sees the group (the
// drawing's canvas where it sees nothing), grown until nothing reaches its
// border. Where librsvg's box may miss the group's images and that picture
// shows nothing, the group is looked for around the canvas first.
Drawing<Drawn> draw_where_seen(const SvgTree::Impl& impl, horavelle_platform::xml::NodeId node,
                               const std::string& fragment, double scale, const Sighting& sighting, bool isolates,
                               HandleCache& cache, double max_side = MAX_RENDER_SIDE);

// The scale at which a drawing's longer side is 256 pixels: enough to tell
// whether a group draws anything where no target scale is given.
double looking_scale(const SvgTree::Impl& impl);

}  // namespace horavelle_core::svg::raster::detail
