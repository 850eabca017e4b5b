#pragma once
// librsvg's box of an image leaves out the image's own transform (its
// `transform` attribute, or the property in its style): it is the rectangle
// where the image would lie untransformed, though the image is drawn
// transformed. Drawing programs export placed pictures just so. A copy of
// the text in which each such image stands inside a group that carries its
// transform gives a box where the image is drawn.

#include "internal.hpp"

#include <string_view>
#include <vector>

namespace horavelle_core::svg::raster::detail {

struct ImageEdits {
    // Edits that wrap each image the group draws (inside it, or through
    // `use`) with a transform of its own in a group that takes over its
    // transform and its id (so that a `use` of it still finds the
    // transform). None when there is no such image.
    std::vector<Edit> edits;
    // False when some image the group draws may still be placed where its
    // box does not say: a style sheet may give it a transform, and an image
    // that a switch chooses among its children cannot be wrapped without
    // changing the choice.
    bool boxes_hold_images = true;
    // The images whose style attribute the edits write anew (without its
    // transform declarations).
    std::vector<horavelle_platform::xml::NodeId> restyled;
};

// `declarations`, when there are any, are declared last in every style that
// the edits write anew.
ImageEdits image_edits(const SvgTree::Impl& impl, horavelle_platform::xml::NodeId group,
                       std::string_view declarations = {});

}  // namespace horavelle_core::svg::raster::detail
