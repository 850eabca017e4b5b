#pragma once
// What librsvg itself says of where a group draws.

#include "group_handle.hpp"

#include <optional>
#include <string>

namespace horavelle_core::svg::raster::detail {

// librsvg's boxes of a group, drawing units. Its ink box (strokes included)
// is exact where librsvg knows the group's drawing, but leaves out markers,
// images and the outer half of strokes in very small drawings; the box of
// the geometry does hold images.
struct Sighting {
    std::optional<Box> ink;
    std::optional<Box> geometry;
    std::optional<Box> known;  // the ink box grown by the reach of the group's filters

    // Whether these boxes hold every image the group draws (see image_boxes.hpp).
    bool holds_images = true;
    // Whether they were measured on a copy in which images placed by their
    // own transform stand in groups that carry it. Such a copy places an
    // image as this module reads its style; where librsvg reads it otherwise,
    // the box lies where nothing is drawn.
    bool images_moved = false;

    // Where librsvg sees the group draw, filter effects included.
    std::optional<Box> seen() const;
    // The same without the filter effects, whose regions may be far larger
    // than what they draw.
    std::optional<Box> core() const;
    // Whether a picture of these boxes that shows nothing proves nothing: the
    // group is then looked for around the canvas.
    bool may_miss_images() const { return !holds_images || images_moved; }
};

// The group's boxes, measured on a copy of the text in which its images are
// placed where they are drawn. That copy is parsed for this call alone; the
// copy that draws the group alone comes from `cache`. Where librsvg refuses
// the measuring copy, the boxes are those of the copy that draws the group,
// which may miss its images.
Sighting sight(const SvgTree::Impl& impl, horavelle_platform::xml::NodeId node, const std::string& fragment,
               HandleCache& cache);

}  // namespace horavelle_core::svg::raster::detail
