#pragma once
// librsvg's box of an image leaves out the image's own transform (its
// `transform` attribute, or the property in its style): it is the rectangle
// where the image would lie untransformed, though the image is drawn
// transformed. Drawing programs export placed pictures just so. A copy of
// the text in which each such image stands inside a group that carries its
// transform gives a box where the image is drawn.

#include "internal.hpp"

#include <vector>

namespace horavelle_core::svg::raster::detail {

struct ImageBoxEdits {
    // Each image that the group draws (inside it, or through `use`) with a
    // transform of its own, wrapped in a group that takes over its transform
    // and its id (so that a `use` of it still finds the transform). Empty
    // when there is no such image: the text librsvg measures stays as it was.
    std::vector<Edit> edits;
    // False when some image the group draws may still be placed where its
    // box does not say: a style sheet may give it a transform, and an image
    // that a switch chooses among its children cannot be wrapped without
    // changing the choice.
    bool boxes_hold_images = true;
};

// The edits for measuring `group`; they are meant for boxes only: the group is
// drawn from the text as it is.
ImageBoxEdits image_box_edits(const SvgTree::Impl& impl, horavelle_platform::xml::NodeId group);

}  // namespace horavelle_core::svg::raster::detail
