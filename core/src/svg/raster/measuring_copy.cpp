// The copy of the drawing's text on which boxes are measured.

#include "measuring_copy.hpp"

#include "ancestor_edits.hpp"
#include "effect_edits.hpp"
#include "image_boxes.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

namespace horavelle_core::svg::raster::detail {

namespace xml = horavelle_platform::xml;

namespace {

// The edits of a node's copy that depend on the node: the switches above it
// made plain groups and, with its effects kept, every ancestor's own effects
// taken away (effect_edits takes them from every element); the images it
// draws wrapped.
struct NodeEdits {
    std::vector<Edit> edits;
    ImageEdits images;
};

NodeEdits node_edits(const SvgTree::Impl& impl, xml::NodeId node, Effects effects, Images images) {
    const bool take_away = effects == Effects::taken_away;
    NodeEdits result;
    if (images == Images::wrapped) {
        result.images = image_edits(impl, node, take_away ? WITHOUT_EFFECTS : std::string_view{});
    }
    if (result.images.edits.empty() && !take_away) return result;
    result.edits = take_away ? switch_edits(impl, node) : alone_edits(impl, node);
    std::ranges::move(result.images.edits, std::back_inserter(result.edits));
    result.images.edits.clear();
    return result;
}

std::string copy_text(const SvgTree::Impl& impl, std::vector<Edit> edits, const std::vector<Edit>& effects) {
    edits.insert(edits.end(), effects.begin(), effects.end());
    edits.insert(edits.end(), impl.base_edits.begin(), impl.base_edits.end());
    return apply_edits(impl.source, std::move(edits));
}

}  // namespace

MeasuringCopy measuring_copy(const SvgTree::Impl& impl, xml::NodeId node, Effects effects, Images images) {
    NodeEdits own = node_edits(impl, node, effects, images);
    MeasuringCopy copy{std::nullopt, own.images.boxes_hold_images};
    if (own.edits.empty() && effects == Effects::kept) return copy;
    copy.text = copy_text(impl, std::move(own.edits),
                          effects == Effects::taken_away ? effect_edits(impl, own.images.restyled) : std::vector<Edit>{});
    return copy;
}

std::expected<RsvgHandle*, std::string> EffectlessCopies::handle(xml::NodeId node, Images images) {
    NodeEdits own = node_edits(impl_, node, Effects::taken_away, images);
    // The node's own edits, and the images whose style they write, tell one copy from another.
    std::string key;
    for (const Edit& edit : own.edits) key += fmt::format("{}:{}:{}\n", edit.range.start, edit.range.end, edit.replacement);
    for (const xml::NodeId image : own.images.restyled) key += fmt::format("{}\n", image);
    if (key != last_key_) {
        last_key_.reset();
        last_ = std::unexpected(std::string());  // the copy before goes before the next is parsed
        std::string text;
        if (own.images.restyled.empty()) {
            if (!shared_) shared_ = effect_edits(impl_);
            text = copy_text(impl_, std::move(own.edits), *shared_);
        } else {
            text = copy_text(impl_, std::move(own.edits), effect_edits(impl_, own.images.restyled));
        }
        last_ = load_handle(text);
        last_key_ = std::move(key);
    }
    if (!last_) return std::unexpected(last_.error());
    return last_->get();
}

}  // namespace horavelle_core::svg::raster::detail
