// Choosing how a group's crop is drawn.

#include "crop_way.hpp"

namespace horavelle_core::svg::raster::detail {

CropWay crop_way(const CropFacts& facts) {
    const bool as_always = facts.box_inside_canvas ? !facts.isolates || facts.canvas_serves
                                                   : !facts.depends_on_viewport;
    if (!as_always) return CropWay::ByPainter;
    // Outside the canvas an isolating group never gets OnItsBox, whatever picture_inside_canvas
    // says; inside it, a margin reaching past the canvas is enough to leave the surroundings to
    // the painter.
    const bool picture_shows_all = !facts.isolates || (facts.box_inside_canvas && facts.picture_inside_canvas);
    return picture_shows_all ? CropWay::OnItsBox : CropWay::OnItsBoxSeenByPainter;
}

}  // namespace horavelle_core::svg::raster::detail
