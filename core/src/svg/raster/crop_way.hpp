#pragma once
// How the pixels of a group cut to librsvg's box are drawn.

namespace horavelle_core::svg::raster::detail {

// The ways a group whose librsvg box can be drawn at the scale is cropped.
// Which one a group takes decides nothing of the crop's box (that is
// librsvg's box where it holds every counted pixel, else the box of what is
// drawn: see group_crop.hpp), only which handle and viewport draw its pixels.
enum class CropWay {
    // librsvg's box drawn on a viewport of its own: its corner at pixel
    // (0, 0), on the drawing's canvas where the box lies inside it, else on a
    // copy whose viewBox is the box. What lies around the box is seen on a
    // picture of the box with a margin, drawn the same way.
    OnItsBox,
    // librsvg's box drawn as OnItsBox, but what lies around it is seen on the
    // painter's pictures only: the group draws through intermediate
    // surfaces, which the first way's viewport would cut.
    OnItsBoxSeenByPainter,
    // The box and what lies around it drawn by the painter, with the box's
    // corner at pixel (0, 0) of a viewport of whole pixels: the first way
    // would draw the group unlike the whole drawing.
    ByPainter,
};

struct CropFacts {
    bool isolates = false;               // may draw through intermediate surfaces
    bool box_inside_canvas = false;      // librsvg's box lies inside the drawing's canvas
    bool canvas_serves = false;          // the canvas can be drawn on at the box's grid (canvas_serves)
    bool depends_on_viewport = false;    // takes a length from the viewport (asked only outside the canvas)
    bool picture_inside_canvas = false;  // the first picture, the box with a margin, lies inside the canvas
};

// | box inside canvas | isolates | canvas serves  | depends on viewport | picture inside canvas | way                   |
// |-------------------|----------|----------------|---------------------|-----------------------|-----------------------|
// | yes               | no       | -              | -                   | -                     | OnItsBox              |
// | yes               | yes      | yes            | -                   | yes                   | OnItsBox              |
// | yes               | yes      | yes            | -                   | no                    | OnItsBoxSeenByPainter |
// | yes               | yes      | no             | -                   | -                     | ByPainter             |
// | no                | no       | -              | no                  | -                     | OnItsBox              |
// | no                | yes      | -              | no                  | -                     | OnItsBoxSeenByPainter |
// | no                | -        | -              | yes                 | -                     | ByPainter             |
//
// Intermediate surfaces start at the viewport's corner and cover only the
// viewport: on a canvas whose corner falls between pixels they would be
// resampled, on a canvas larger than a picture may be they would take more
// memory than any picture, and a picture reaching past the canvas would lose
// what they draw there. A copy whose viewBox is the box resolves the viewport's
// lengths against the box, not the drawing.
CropWay crop_way(const CropFacts& facts);

}  // namespace horavelle_core::svg::raster::detail
