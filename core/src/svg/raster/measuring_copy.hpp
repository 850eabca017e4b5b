#pragma once
// The copy of the drawing's text on which librsvg's boxes of a group, or of a
// marker, are measured.

#include "internal.hpp"

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace horavelle_core::svg::raster::detail {

// What the copy does with the effects of the drawing's elements.
enum class Effects {
    // Kept: the copy's boxes are those of the drawing, strokes and all.
    kept,
    // Taken away (see effect_edits.hpp): only the box of the geometry holds,
    // and measuring it runs no filter, mask, pattern or marker and draws
    // nothing costly on an intermediate surface.
    taken_away,
};

// Whether images placed by their own transform stand in groups that carry it.
enum class Images { wrapped, as_they_are };

struct MeasuringCopy {
    // The copy of the text that draws the group alone, with each image the
    // group draws with a transform of its own wrapped in a group that takes
    // over its transform and its id (see image_boxes.hpp). With its effects
    // kept, none when there is no such image: the text the group is drawn
    // from serves. It is meant for boxes only: the group is drawn from the
    // text as it is.
    std::optional<std::string> text;
    // False when some image the group draws may still be placed where its
    // box does not say (see image_boxes.hpp).
    bool boxes_hold_images = true;
};

MeasuringCopy measuring_copy(const SvgTree::Impl& impl, horavelle_platform::xml::NodeId node,
                             Effects effects = Effects::kept, Images images = Images::wrapped);

// The copies of one drawing's text, with the effects taken away, on which
// several of its nodes are measured, each the text that measuring_copy makes
// for that node. The edits that every node's copy shares are made once, and
// the copy parsed last is kept for the next node whose copy is the same: the
// nodes of a drawing mostly share one, and one at a time is all the memory
// it takes.
class EffectlessCopies {
public:
    explicit EffectlessCopies(const SvgTree::Impl& impl) : impl_(impl) {}

    // The parsed copy for the node, or librsvg's reason to refuse it.
    std::expected<RsvgHandle*, std::string> handle(horavelle_platform::xml::NodeId node, Images images);

private:
    const SvgTree::Impl& impl_;
    std::optional<std::vector<Edit>> shared_;  // the effect edits of every element
    std::optional<std::string> last_key_;      // the node's own edits that made the copy parsed last
    std::expected<Handle, std::string> last_ = std::unexpected(std::string());
};

}  // namespace horavelle_core::svg::raster::detail
