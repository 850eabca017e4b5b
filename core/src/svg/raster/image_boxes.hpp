#pragma once
// librsvg's box of an image leaves out the image's own transform (its
// `transform` attribute, or the property in its style): it is the rectangle
// where the image would lie untransformed, though the image is drawn
// transformed. Drawing programs export placed pictures just so. A copy of
// the text in which each such image stands inside a group that carries its
// transform gives a box where the image is drawn.

#include "internal.hpp"

#include <optional>
#include <string>

namespace horavelle_core::svg::raster::detail {

// The text on which librsvg's boxes of a group (or of a marker) are measured.
struct MeasuringCopy {
    // The copy of the text that draws the group alone, with each image the
    // group draws (inside it, or through `use`) with a transform of its own
    // wrapped in a group that takes over its transform and its id (so that a
    // `use` of it still finds the transform). None when there is no such
    // image: the text the group is drawn from serves. It is meant for boxes
    // only: the group is drawn from the text as it is.
    std::optional<std::string> text;
    // False when some image the group draws may still be placed where its
    // box does not say: a style sheet may give it a transform, and an image
    // that a switch chooses among its children cannot be wrapped without
    // changing the choice.
    bool boxes_hold_images = true;
};

MeasuringCopy measuring_copy(const SvgTree::Impl& impl, horavelle_platform::xml::NodeId node);

}  // namespace horavelle_core::svg::raster::detail
