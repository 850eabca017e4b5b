// Handles on which one group is drawn alone.

#include "group_handle.hpp"

#include "ancestor_edits.hpp"

#include "horavelle_platform/log.hpp"

#include <fmt/format.h>

namespace horavelle_core::svg::raster::detail {

namespace xml = horavelle_platform::xml;

namespace {
// Makes a changed copy of the drawing's text for one group, then draws or measures the group
// through librsvg. The constructor gathers text edits, applies them and gets the parsed copy from
// the cache; draw and geometry use that copy, or the shared handle under its mutex when copy_ is
// null. The cache owns the copies, so it must outlive the GroupHandle.
constexpr horavelle_platform::log::Target logger{"horavelle_core::svg::raster"};
}  // namespace

HandleCache::Copy HandleCache::get(std::string text) {
    auto found = copies_.find(text);
    const bool loaded_now = found == copies_.end();
    if (loaded_now) found = copies_.emplace(text, load_(text)).first;
    // The result points into the map's entry, which stays in place when the map rehashes. A
    // refused text keeps its entry, so asking again does not parse it again.
    const std::expected<Handle, std::string>& copy = found->second;
    if (copy) return {copy->get(), {}, false};
    return {nullptr, copy.error(), loaded_now};
}

GroupHandle::GroupHandle(const SvgTree::Impl& impl, xml::NodeId node, HandleCache& cache)
    : GroupHandle(impl, node, Root::Canvas, canvas_of(impl), cache) {}

GroupHandle::GroupHandle(const SvgTree::Impl& impl, xml::NodeId node, Root root, const Box& region,
                         HandleCache& cache)
    : impl_(impl), region_(root == Root::Canvas ? canvas_of(impl) : region) {
    std::vector<Edit> edits = alone_edits(impl, node);
    const xml::Node& root_node = impl.document.root();
    if (root == Root::Region) {
        const double u = impl.work_scale;  // the root's width and height units per drawing unit
        // The viewBox is as large as width and height, so the nested drawing is shifted but not
        // scaled: with u = 2, a region at x = -10 and 120 wide gives width 240 and a viewBox from
        // -20, 240 wide.
        edits.push_back({{root_node.start_tag.start, root_node.start_tag.start},
                         fmt::format(R"(<wrap:svg xmlns:wrap="{}" width="{}" height="{}" viewBox="{} {} {} {}" )"
                                     R"(preserveAspectRatio="none">)",
                                     xml::svg_namespace, region.width * u, region.height * u, region.x * u,
                                     region.y * u, region.width * u, region.height * u)});
        edits.push_back({{root_node.range.end, root_node.range.end}, "</wrap:svg>"});
        // A nested root obeys its x and y and clips to its viewport by default, so all three are
        // overridden.
        edits.push_back(impl.root_attribute_edit("x", "0"));
        edits.push_back(impl.root_attribute_edit("y", "0"));
        edits.push_back(impl.root_attribute_edit("overflow", "visible"));
    }
    if (root == Root::Box) {
        const auto& map = impl.canvas;
        // Inverts p * scale + offset: with offset 10 and scale 2, a box at x = 30 and 40 wide
        // gives a viewBox from 10, 20 wide.
        edits.push_back(impl.root_attribute_edit(
            "viewBox", fmt::format("{} {} {} {}", (region.x - map.offset_x) / map.scale_x,
                                   (region.y - map.offset_y) / map.scale_y, region.width / map.scale_x,
                                   region.height / map.scale_y)));
        edits.push_back(impl.root_attribute_edit("width", fmt::format("{}", region.width)));
        edits.push_back(impl.root_attribute_edit("height", fmt::format("{}", region.height)));
        edits.push_back(impl.root_attribute_edit("preserveAspectRatio", "none"));
        edits.insert(edits.end(), impl.content_edits.begin(), impl.content_edits.end());
    } else if (!edits.empty()) {
        // These edits alone are no reason for a copy: without others the group stays on the shared
        // handle.
        edits.insert(edits.end(), impl.base_edits.begin(), impl.base_edits.end());
    }
    if (edits.empty()) return;
    const HandleCache::Copy copy = cache.get(apply_edits(impl.source, std::move(edits)));
    copy_ = copy.handle;
    if (copy_) return;
    // The shared handle's root covers the canvas, so keeping the asked region would misplace or
    // stretch the group.
    region_ = canvas_of(impl);
    if (copy.first_refusal) {
        const xml::Attribute* id = impl.document.node(node).id();
        logger.warn("Element '{}' is drawn on the drawing itself: librsvg refuses the copy made to draw it alone: {}",
                    id ? std::string_view(id->value) : std::string_view{}, copy.refusal);
    }
}

Drawing<void> GroupHandle::draw(cairo_t* cr, const std::string& fragment, double scale, double offset_x,
                                double offset_y) const {
    // With scale 2 and offset 20, a region at x = -10 and 120 wide gives a viewport from pixel 0,
    // 240 wide.
    const RsvgRectangle viewport{region_.x * scale + offset_x, region_.y * scale + offset_y, region_.width * scale,
                                 region_.height * scale};
    GError* raw_error = nullptr;
    gboolean ok = FALSE;
    if (copy_) {
        ok = rsvg_handle_render_layer(copy_, cr, fragment.c_str(), &viewport, &raw_error);
    } else {
        std::lock_guard lock(impl_.mutex);
        ok = rsvg_handle_render_layer(impl_.handle.get(), cr, fragment.c_str(), &viewport, &raw_error);
    }
    const Error error(raw_error);
    if (!ok) return std::unexpected(Failure::library(fmt::format("librsvg: {}", error ? error->message : "failed")));
    // A cairo context keeps its first error, so a failure from before this call also ends up here.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        return std::unexpected(Failure::library(fmt::format("cairo: {}", cairo_status_to_string(cairo_status(cr)))));
    }
    return {};
}

std::optional<Geometry> GroupHandle::geometry(const std::string& fragment) const {
    if (copy_) return layer_geometry(copy_, fragment.c_str(), impl_.width, impl_.height, impl_.work_scale);
    std::lock_guard lock(impl_.mutex);
    return layer_geometry(impl_.handle.get(), fragment.c_str(), impl_.width, impl_.height, impl_.work_scale);
}

}  // namespace horavelle_core::svg::raster::detail
