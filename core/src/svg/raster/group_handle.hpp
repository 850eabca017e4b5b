#pragma once
// The librsvg handle on which one group is drawn alone, and the parsed copies
// of the drawing's text that such handles come from.

#include "failure.hpp"
#include "internal.hpp"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace horavelle_core::svg::raster::detail {

// Copies of the text parsed for the groups of one call, by the text they were
// parsed from: the glyphs of one set usually need the very same copy. A copy
// that librsvg refuses is remembered with its reason.
class HandleCache {
public:
    using Loader = std::function<std::expected<Handle, std::string>(std::string_view text)>;
    explicit HandleCache(Loader load = load_handle) : load_(std::move(load)) {}

    struct Copy {
        RsvgHandle* handle = nullptr;  // null when librsvg refuses the text
        std::string_view refusal;      // librsvg's reason
        bool first_refusal = false;    // refused now, not remembered from before
    };
    Copy get(std::string text);
    // A copy parsed for one use and not kept: a copy made to measure one
    // group lives only while that group is measured.
    std::expected<Handle, std::string> load_once(std::string_view text) const { return load_(text); }

private:
    Loader load_;
    std::unordered_map<std::string, std::expected<Handle, std::string>> copies_;
};

// Where a handle's root viewport lies.
enum class Root {
    // The drawing's own canvas.
    Canvas,
    // A region around a picture: the drawing's root nested, at its own place
    // and size, inside an outer root that covers the region. The drawing
    // keeps its own viewBox, width and height, so percentages and gradients
    // resolve as in the whole drawing, while librsvg, which keeps group
    // opacity, masks and filters only inside the outermost viewport, keeps
    // them over the whole region.
    Region,
    // A box that the root's own viewBox is made to be: a group's layer box
    // outside the canvas is drawn on it where nothing of the group takes a
    // length from the viewport (see crop_way.hpp).
    Box,
};

// A librsvg handle on which the group can be drawn alone, and the region
// (drawing units) that its root viewport covers. It is the drawing's own
// handle when nothing needs changing; otherwise a copy of the text with the
// ancestors neutralised and the root laid as asked. Where librsvg refuses
// the copy, the group is drawn on the drawing's own handle, and that is
// logged with librsvg's reason. The drawing's own handle is locked for each
// call into librsvg alone.
class GroupHandle {
public:
    // On the drawing's canvas.
    GroupHandle(const SvgTree::Impl& impl, horavelle_platform::xml::NodeId node, HandleCache& cache);
    GroupHandle(const SvgTree::Impl& impl, horavelle_platform::xml::NodeId node, Root root, const Box& region,
                HandleCache& cache);

    const Box& region() const { return region_; }
    static Box canvas_of(const SvgTree::Impl& impl) { return {0.0, 0.0, impl.width, impl.height}; }

    // Draws the group with drawing units mapped to pixels by p * scale + offset.
    Drawing<void> draw(cairo_t* cr, const std::string& fragment, double scale, double offset_x,
                       double offset_y) const;
    // librsvg's boxes of the group, drawing units; none when it gives none.
    std::optional<Geometry> geometry(const std::string& fragment) const;

private:
    const SvgTree::Impl& impl_;
    Box region_;
    RsvgHandle* copy_ = nullptr;  // from the cache; null: the drawing's own handle
};

}  // namespace horavelle_core::svg::raster::detail
