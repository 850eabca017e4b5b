// One group of a drawing alone: at the whole drawing's fitted scale, or cut to
// its own layer box.

#include "extent.hpp"
#include "filter_region.hpp"
#include "fitting.hpp"
#include "internal.hpp"
#include "alone.hpp"
#include "image_boxes.hpp"
#include "viewport.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace horavelle_core::svg::raster {

namespace xml = horavelle_platform::xml;

namespace {

std::string not_found(std::string_view id) { return fmt::format("Element '{}' not found in SVG", id); }
std::string not_a_group(std::string_view id) { return fmt::format("Element '{}' must be a group <g>", id); }
std::string no_visible_area(std::string_view id) { return fmt::format("Element '{}' has no visible area", id); }

std::expected<xml::NodeId, std::string> find_group(const SvgTree::Impl& impl, std::string_view id) {
    const xml::NodeId node = impl.find(id);
    if (node == xml::no_node) return std::unexpected(not_found(id));
    const xml::Node& element = impl.document.node(node);
    if (element.local_name != "g" || !detail::in_svg_namespace(element)) return std::unexpected(not_a_group(id));
    return node;
}

// Copies of the text parsed for the groups of one call, by the text they were
// parsed from: the glyphs of one set usually need the very same copy.
class HandleCache {
public:
    // The parsed copy of `text`, or null when librsvg refuses it.
    RsvgHandle* get(std::string text) {
        if (const auto found = handles_.find(text); found != handles_.end()) return found->second.get();
        auto loaded = detail::load_handle(text);
        if (!loaded) return nullptr;
        return handles_.emplace(std::move(text), std::move(*loaded)).first->second.get();
    }

private:
    std::unordered_map<std::string, detail::Handle> handles_;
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
    // A box that the root's own viewBox is made to be: what a group's layer
    // box outside the canvas has always been drawn on.
    Box,
};

// A librsvg handle on which the group can be drawn alone, and the region
// (drawing units) that its root viewport covers. It is the tree's own handle
// (held under its lock) when nothing needs changing; otherwise a copy of the
// text with the ancestors neutralised and the root laid as asked.
class GroupHandle {
public:
    GroupHandle(const SvgTree::Impl& impl, xml::NodeId node, HandleCache* cache = nullptr)
        : GroupHandle(impl, node, Root::Canvas, canvas_of(impl), cache) {}

    // `measuring`: further edits of a copy that is only measured, never drawn.
    GroupHandle(const SvgTree::Impl& impl, xml::NodeId node, Root root, const detail::Box& region,
                HandleCache* cache, std::vector<detail::Edit> measuring = {})
        : region_(root == Root::Canvas ? canvas_of(impl) : region) {
        std::vector<detail::Edit> edits = detail::ancestor_edits(impl, node);
        for (detail::Edit& edit : detail::switch_edits(impl, node)) edits.push_back(std::move(edit));
        for (detail::Edit& edit : measuring) edits.push_back(std::move(edit));
        const xml::Node& root_node = impl.document.root();
        if (root == Root::Region) {
            const double u = impl.work_scale;  // the root's width and height units per drawing unit
            edits.push_back({{root_node.start_tag.start, root_node.start_tag.start},
                             fmt::format(R"(<wrap:svg xmlns:wrap="{}" width="{}" height="{}" viewBox="{} {} {} {}" )"
                                         R"(preserveAspectRatio="none">)",
                                         xml::svg_namespace, region.width * u, region.height * u, region.x * u,
                                         region.y * u, region.width * u, region.height * u)});
            edits.push_back({{root_node.range.end, root_node.range.end}, "</wrap:svg>"});
            edits.push_back(impl.root_attribute_edit("x", "0"));
            edits.push_back(impl.root_attribute_edit("y", "0"));
            edits.push_back(impl.root_attribute_edit("overflow", "visible"));
        }
        if (root == Root::Box) {
            const auto& map = impl.canvas;
            edits.push_back(impl.root_attribute_edit(
                "viewBox", fmt::format("{} {} {} {}", (region.x - map.offset_x) / map.scale_x,
                                       (region.y - map.offset_y) / map.scale_y, region.width / map.scale_x,
                                       region.height / map.scale_y)));
            edits.push_back(impl.root_attribute_edit("width", fmt::format("{}", region.width)));
            edits.push_back(impl.root_attribute_edit("height", fmt::format("{}", region.height)));
            edits.push_back(impl.root_attribute_edit("preserveAspectRatio", "none"));
            edits.insert(edits.end(), impl.content_edits.begin(), impl.content_edits.end());
        } else if (!edits.empty()) {
            edits.insert(edits.end(), impl.base_edits.begin(), impl.base_edits.end());
        }
        if (!edits.empty()) {
            std::string text = detail::apply_edits(impl.source, std::move(edits));
            if (cache) {
                if ((borrowed_ = cache->get(std::move(text)))) return;
            } else if (auto copy = detail::load_handle(text)) {
                own_ = std::move(*copy);
                return;
            }
            region_ = canvas_of(impl);
        }
        lock_ = std::unique_lock(impl.mutex);
        shared_ = impl.handle.get();
    }
    RsvgHandle* get() const { return own_ ? own_.get() : borrowed_ ? borrowed_ : shared_; }
    const detail::Box& region() const { return region_; }

    static detail::Box canvas_of(const SvgTree::Impl& impl) { return {0.0, 0.0, impl.width, impl.height}; }

    // Draws the group with drawing units mapped to pixels by p * scale + offset.
    bool draw(cairo_t* cr, const std::string& fragment, double scale, double offset_x, double offset_y) const {
        const RsvgRectangle viewport{region_.x * scale + offset_x, region_.y * scale + offset_y,
                                     region_.width * scale, region_.height * scale};
        GError* raw_error = nullptr;
        const gboolean ok = rsvg_handle_render_layer(get(), cr, fragment.c_str(), &viewport, &raw_error);
        detail::Error error(raw_error);
        return ok;
    }

private:
    detail::Box region_;
    std::unique_lock<std::mutex> lock_;
    detail::Handle own_;
    RsvgHandle* borrowed_ = nullptr;  // from a HandleCache that outlives this
    RsvgHandle* shared_ = nullptr;
};

bool contains(const detail::Box& outer, const detail::Box& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

detail::Box unite(const detail::Box& a, const detail::Box& b) {
    const double left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const double right = std::max(a.x + a.width, b.x + b.width), bottom = std::max(a.y + a.height, b.y + b.height);
    return {left, top, right - left, bottom - top};
}

bool finite(const detail::Box& box) { return std::isfinite(box.x + box.y + box.width + box.height); }

std::optional<detail::Box> either(const std::optional<detail::Box>& a, const std::optional<detail::Box>& b) {
    if (a && b) return unite(*a, *b);
    return a ? a : b;
}

// What librsvg itself says of a group. Its ink box (strokes included) is
// exact where librsvg knows the group's drawing, but leaves out markers,
// images and the outer half of strokes in very small drawings; the box of the
// geometry does hold images.
struct Sighting {
    std::optional<detail::Box> ink;
    std::optional<detail::Box> geometry;
    std::optional<detail::Box> known;  // the ink box grown by the reach of the group's filters

    // Where librsvg sees the group draw, filter effects included.
    std::optional<detail::Box> seen() const { return either(known, geometry); }
    // The same without the filter effects, whose regions may be far larger
    // than what they draw.
    std::optional<detail::Box> core() const { return either(ink, geometry); }

    // Whether these boxes hold every image the group draws (see image_boxes.hpp).
    bool holds_images = true;
};

Sighting sight(const SvgTree::Impl& impl, RsvgHandle* handle, xml::NodeId node, const std::string& fragment) {
    Sighting sighting;
    const auto geometry = detail::layer_geometry(handle, fragment.c_str(), impl.width, impl.height,
                                                 impl.work_scale);
    if (!geometry) return sighting;
    if (geometry->logical.has_area() && finite(geometry->logical)) sighting.geometry = geometry->logical;
    if (!geometry->ink.has_area() || !finite(geometry->ink)) return sighting;
    sighting.ink = geometry->ink;
    const detail::Box box = detail::grow_by_filters(geometry->ink, geometry->logical, detail::filter_reach(impl, node));
    if (box.has_area() && finite(box)) sighting.known = box;
    return sighting;
}

// What librsvg says of a group, measured on a copy of the text in which the
// group's images are placed where they are drawn.
Sighting sight_group(const SvgTree::Impl& impl, xml::NodeId node, const std::string& fragment, HandleCache* cache) {
    detail::ImageBoxEdits images = detail::image_box_edits(impl, node);
    const GroupHandle handle(impl, node, Root::Canvas, GroupHandle::canvas_of(impl), cache, std::move(images.edits));
    Sighting sighting = sight(impl, handle.get(), node, fragment);
    sighting.holds_images = images.boxes_hold_images;
    return sighting;
}

// The pixel grid of one scale on which a group's pictures are drawn: grid
// pixel column c covers drawing units [(c + x0) / scale, (c + 1 + x0) / scale)
// (rows likewise). Pictures drawn on one grid share their pixels, so the
// pixels found drawn on one of them are the pixels a picture of a smaller
// rectangle around them shows.
struct Grid {
    double scale = 1;
    double x0 = 0, y0 = 0;  // pixels
};

// A rectangle of whole pixels of a grid.
struct PixelBox {
    double left = 0, top = 0, right = 0, bottom = 0;  // whole numbers
    double width() const { return right - left; }
    double height() const { return bottom - top; }
    detail::Box in_units(const Grid& grid) const {
        return {(left + grid.x0) / grid.scale, (top + grid.y0) / grid.scale, width() / grid.scale,
                height() / grid.scale};
    }
    // The top-left corner in drawing units, as a caller receives it. A
    // picture is drawn with exactly this corner at its pixel (0, 0), so that
    // whoever places it by its corner places it where it was drawn.
    PointF corner(const Grid& grid) const {
        return {static_cast<float>((left + grid.x0) / grid.scale), static_cast<float>((top + grid.y0) / grid.scale)};
    }
    bool holds(const PixelBox& inner) const {
        return inner.left >= left && inner.top >= top && inner.right <= right && inner.bottom <= bottom;
    }
    PixelBox grown(double pixels) const { return {left - pixels, top - pixels, right + pixels, bottom + pixels}; }
    PixelBox united(const PixelBox& other) const {
        return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
                std::max(bottom, other.bottom)};
    }
};

// The whole pixels of a grid that cover `box`, and `margin` pixels more on
// every side.
PixelBox covering(const detail::Box& box, const Grid& grid, double margin) {
    return {std::floor(box.x * grid.scale - grid.x0) - margin, std::floor(box.y * grid.scale - grid.y0) - margin,
            std::ceil((box.x + box.width) * grid.scale - grid.x0) + margin,
            std::ceil((box.y + box.height) * grid.scale - grid.y0) + margin};
}

// Whether a picture of the box can be drawn and kept: it lies where doubles
// still count whole pixels exactly, within cairo's side limit and the most
// pixels a group may ask for.
bool drawable(const PixelBox& box) {
    constexpr double FAR = 0x1p40;
    for (const double v : {box.left, box.top, box.right, box.bottom}) {
        if (!(std::abs(v) <= FAR)) return false;
    }
    return box.width() >= 1 && box.height() >= 1 && box.width() <= MAX_RENDER_SIDE &&
           box.height() <= MAX_RENDER_SIDE && box.width() * box.height() <= double(MAX_CROPPED_PIXELS);
}

// The part of a picture of `box` that lies in `part` (inside it), in the
// picture's pixels.
detail::PixelExtent within(const PixelBox& box, const PixelBox& part) {
    return {static_cast<std::uint32_t>(part.left - box.left), static_cast<std::uint32_t>(part.top - box.top),
            static_cast<std::uint32_t>(part.right - box.left), static_cast<std::uint32_t>(part.bottom - box.top)};
}

// The pixels of a picture of `box` that an extent of it covers.
PixelBox part_of(const PixelBox& box, const detail::PixelExtent& extent) {
    return {box.left + extent.left, box.top + extent.top, box.left + extent.right, box.top + extent.bottom};
}

// Draws one group alone at one scale on pictures that each cover a PixelBox
// of one grid, the way the whole drawing is drawn: onto a cairo image
// surface, under a root viewport whose corner lies on the pixel grid.
// librsvg draws a group's opacity, masks and filters through intermediate
// surfaces that start at that corner (so they are not resampled) and that
// cover only that viewport. Such a group is drawn on the drawing's canvas
// where the picture lies on it and the canvas's corner on the grid, else on a
// copy whose root viewport is a region around the picture. Any other group is
// drawn on the canvas wherever it lies: nothing of it is lost outside the
// viewport, and the pictures of one group are then all drawn the same way.
class GroupPainter {
public:
    GroupPainter(const SvgTree::Impl& impl, xml::NodeId node, const std::string& fragment, const Grid& grid,
                 bool isolates, HandleCache* cache)
        : impl_(impl), node_(node), fragment_(fragment), grid_(grid), cache_(cache), isolates_(isolates) {
        const detail::Box canvas = GroupHandle::canvas_of(impl);
        canvas_fits_ = canvas.width * grid.scale <= MAX_RENDER_SIDE && canvas.height * grid.scale <= MAX_RENDER_SIDE &&
                       grid.x0 == std::floor(grid.x0) && grid.y0 == std::floor(grid.y0);
    }

    const Grid& grid() const { return grid_; }

    // Gives up the handle, and with it the drawing's lock that it may hold,
    // before the group is drawn on another handle.
    void release() { handle_.reset(); }

    // The picture of `box` (which must be drawable), drawn with the corner of
    // `anchor` exactly at that box's pixel; none when cairo or librsvg
    // refuses it.
    std::optional<Pixmap> paint(const PixelBox& box, const PixelBox& anchor) {
        const double scale = grid_.scale;
        const detail::Box units = box.in_units(grid_);
        const bool on_canvas = isolates_ ? canvas_fits_ && contains(GroupHandle::canvas_of(impl_), units)
                                         : within_cairo_range(units);
        if (!handle_ || (on_canvas ? !on_canvas_ : !contains(handle_->region(), units))) {
            handle_.reset();  // it may hold the tree's lock
            on_canvas_ = on_canvas;
            if (on_canvas) {
                handle_.emplace(impl_, node_, cache_);
            } else {
                // Room to grow into without parsing the text again, at little
                // cost for librsvg's intermediate surfaces, which cover it all.
                const double room = std::ceil(std::max(box.width(), box.height()) / 8.0);
                const detail::Box region =
                    PixelBox{box.left - room, box.top - room, box.right + room, box.bottom + room}.in_units(grid_);
                handle_.emplace(impl_, node_, Root::Region, region, cache_);
            }
        }
        auto pixmap = Pixmap::create(static_cast<std::uint32_t>(box.width()), static_cast<std::uint32_t>(box.height()));
        if (!pixmap) return std::nullopt;
        {
            detail::CairoCanvas cairo(*pixmap, false);
            if (!cairo.ok()) return std::nullopt;
            const PointF corner = anchor.corner(grid_);
            handle_->draw(cairo.cr(), fragment_, scale, anchor.left - box.left - double(corner.x) * scale,
                          anchor.top - box.top - double(corner.y) * scale);
        }
        return pixmap;
    }

private:
    // Whether the canvas's viewport, placed for this picture, stays well
    // inside the range of cairo's fixed-point coordinates.
    bool within_cairo_range(const detail::Box& units) const {
        constexpr double RANGE = 0x1p22;  // pixels
        const double scale = grid_.scale;
        const detail::Box canvas = GroupHandle::canvas_of(impl_);
        return std::abs(units.x * scale) <= RANGE && std::abs(units.y * scale) <= RANGE &&
               std::abs((units.x + units.width) * scale) <= RANGE &&
               std::abs((units.y + units.height) * scale) <= RANGE && canvas.width * scale <= RANGE &&
               canvas.height * scale <= RANGE;
    }

    const SvgTree::Impl& impl_;
    xml::NodeId node_;
    const std::string& fragment_;
    Grid grid_;
    HandleCache* cache_;
    bool isolates_ = false;
    bool canvas_fits_ = false;  // and its corner on a pixel corner of the grid
    bool on_canvas_ = false;
    std::optional<GroupHandle> handle_;
};

// A group drawn alone at one scale: the picture and the corner at its pixel
// (0, 0).
struct Drawn {
    Pixmap pixmap;
    PointF origin;
};

// `picture` cut down to `part`.
std::optional<Pixmap> cut(const Pixmap& picture, const detail::PixelExtent& part) {
    auto out = Pixmap::create(part.right - part.left, part.bottom - part.top);
    if (!out) return std::nullopt;
    for (std::uint32_t y = 0; y < out->height(); ++y) {
        const std::size_t from = (std::size_t{part.top + y} * picture.width() + part.left) * 4;
        std::copy_n(picture.data().begin() + from, out->stride(), out->data().begin() + y * out->stride());
    }
    return out;
}

// A picture on which nothing drawn reaches the border, so it holds all that
// the group draws, and the pixels of it that are drawn at all.
struct Whole {
    Pixmap picture;
    PixelBox box;
    PixelBox drawn;
};

// The group drawn on pictures of growing boxes, starting from `box`, until
// nothing reaches a picture's border; `anchor` places the grid's pixels (its
// corner exactly where the caller will take it to be). A picture that would
// grow past what a group may ask for (or the rounds that may take) means no
// box: a face's group is untrusted. None also when nothing is drawn at all.
std::optional<Whole> draw_whole(GroupPainter& painter, PixelBox box, const PixelBox& anchor) {
    constexpr int ROUNDS = 12;
    for (int round = 0; round < ROUNDS && drawable(box); ++round) {
        auto picture = painter.paint(box, anchor);
        if (!picture) return std::nullopt;
        const auto extent = detail::drawn_extent(*picture);
        if (!extent) return std::nullopt;
        if (!extent->reaches_border()) {
            const PixelBox drawn = part_of(box, *extent);
            return Whole{std::move(*picture), box, drawn};
        }
        const double across = std::max(16.0, std::ceil(box.width() / 2));
        const double down = std::max(16.0, std::ceil(box.height() / 2));
        if (extent->reaches_left) box.left -= across;
        if (extent->reaches_right) box.right += across;
        if (extent->reaches_top) box.top -= down;
        if (extent->reaches_bottom) box.bottom += down;
    }
    return std::nullopt;
}

// The group on the box of its drawn pixels, with that box's corner exactly at
// pixel (0, 0): cut from the whole picture where its pixels are already
// placed so, else drawn once more.
std::optional<Drawn> on_drawn_box(GroupPainter& painter, const Whole& whole, const PixelBox& anchor) {
    const PixelBox& drawn = whole.drawn;
    auto pixmap = drawn.left == anchor.left && drawn.top == anchor.top
                      ? cut(whole.picture, within(whole.box, drawn))
                      : painter.paint(drawn, drawn);
    if (!pixmap) return std::nullopt;
    return Drawn{std::move(*pixmap), drawn.corner(painter.grid())};
}

// Pixels all round librsvg's box that a first picture takes in, to see
// whether anything is drawn past it.
constexpr double MARGIN = 2;

// The scale at which a drawing's longer side is 256 pixels: enough to tell
// whether a group draws anything where no target scale is given.
double looking_scale(const SvgTree::Impl& impl) { return 256.0 / std::max(impl.width, impl.height); }

// Where the group draws on the canvas and as far again past each of its
// sides, seen at no more than twice the looking scale: for a group whose
// images librsvg's box may miss. None when nothing is drawn there.
std::optional<detail::Box> search_around_canvas(const SvgTree::Impl& impl, xml::NodeId node,
                                                const std::string& fragment, double scale, bool isolates,
                                                HandleCache* cache) {
    const Grid grid{std::min(scale, 2 * looking_scale(impl))};
    const detail::Box canvas = GroupHandle::canvas_of(impl);
    const PixelBox box = covering({canvas.x - canvas.width, canvas.y - canvas.height, 3 * canvas.width,
                                   3 * canvas.height}, grid, 0);
    if (!drawable(box)) return std::nullopt;
    GroupPainter painter(impl, node, fragment, grid, isolates, cache);
    const auto picture = painter.paint(box, box);
    const auto drawn = picture ? detail::drawn_extent(*picture) : std::nullopt;
    if (!drawn) return std::nullopt;
    const PixelBox part = part_of(box, *drawn);
    // A pixel more all round: what covers a pixel here may cover its neighbour at the target scale.
    return PixelBox{part.left - 1, part.top - 1, part.right + 1, part.bottom + 1}.in_units(grid);
}

// The group's layer box where librsvg knows nothing of what it draws (a group
// of images, say), or where librsvg's box is too large to draw: a picture
// around where librsvg sees it, on the pixel grid of the scale, grown until
// nothing reaches its border. The first picture of a group whose filter
// regions are undrawably large covers only what it draws before its filters.
// Where librsvg's box may miss the group's images and that picture shows
// nothing, the group is looked for around the canvas before it is taken to
// draw nothing.
std::optional<Drawn> draw_unknown(const SvgTree::Impl& impl, xml::NodeId node, const std::string& fragment,
                                  double scale, const Sighting& sighting, bool isolates, HandleCache* cache) {
    if (!(scale > 0) || !std::isfinite(scale)) return std::nullopt;
    const Grid grid{scale};
    const std::optional<detail::Box> seen = sighting.seen();
    PixelBox guess = covering(seen ? *seen : GroupHandle::canvas_of(impl), grid, 0);
    if (!drawable(guess) && sighting.core()) guess = covering(*sighting.core(), grid, 0);
    GroupPainter painter(impl, node, fragment, grid, isolates, cache);
    auto whole = draw_whole(painter, guess.grown(MARGIN), guess);
    if (!whole && !sighting.holds_images) {
        painter.release();
        if (const auto found = search_around_canvas(impl, node, fragment, scale, isolates, cache)) {
            guess = covering(*found, grid, 0);
            whole = draw_whole(painter, guess.grown(MARGIN), guess);
        }
    }
    if (!whole) return std::nullopt;
    return on_drawn_box(painter, *whole, guess);
}

// librsvg's box of a group at one scale, as a crop has always drawn it: its
// top-left corner, in float as the caller receives it, at pixel (0, 0), and
// ceil(side * scale) pixels a side; drawn on the drawing's own canvas where
// the box lies inside it, else on a copy whose root viewBox is the box.
struct KnownBox {
    RectF bounds;
    std::uint32_t width = 0, height = 0;  // pixels
    bool inside_canvas = false;

    // Its grid: pixel (0, 0) has the box's corner.
    Grid grid(float scale) const {
        return {double(scale), double(bounds.left) * double(scale), double(bounds.top) * double(scale)};
    }
    PixelBox pixels() const { return {0, 0, double(width), double(height)}; }
    // Whether the canvas's corner falls on the grid's pixel corners.
    bool canvas_on_grid(float scale) const {
        const Grid g = grid(scale);
        return g.x0 == std::floor(g.x0) && g.y0 == std::floor(g.y0);
    }
};

std::optional<KnownBox> known_box(const SvgTree::Impl& impl, const detail::Box& box, float scale) {
    KnownBox known{box.to_rect()};
    const RectF& b = known.bounds;
    known.width = detail::truncate_to_u32(std::ceil((b.right - b.left) * scale));
    known.height = detail::truncate_to_u32(std::ceil((b.bottom - b.top) * scale));
    if (known.width == 0 || known.height == 0 || known.width > MAX_RENDER_SIDE || known.height > MAX_RENDER_SIDE ||
        std::uint64_t{known.width} * known.height > MAX_CROPPED_PIXELS) {
        return std::nullopt;
    }
    known.inside_canvas =
        box.x >= 0 && box.y >= 0 && box.x + box.width <= impl.width && box.y + box.height <= impl.height;
    return known;
}

// The picture of `box` (pixels of the known box's grid, holding that box),
// drawn as the known box is drawn and moved by whole pixels. Drawn on the
// known box alone, these are that box's pixels. A picture around it is drawn
// only to see what lies around it, with the box itself left out (`around`):
// its pixels come out the same but for the last step of gradients and image
// filtering, which cairo places by the middle of what each operation covers.
std::optional<Pixmap> draw_known(const SvgTree::Impl& impl, xml::NodeId node, const std::string& fragment,
                                 float scale, const KnownBox& known, const PixelBox& box, HandleCache* cache,
                                 bool around = false) {
    auto pixmap = Pixmap::create(static_cast<std::uint32_t>(box.width()), static_cast<std::uint32_t>(box.height()));
    if (!pixmap) return std::nullopt;
    const RectF& b = known.bounds;
    const detail::Box units{b.left, b.top, double(b.right) - b.left, double(b.bottom) - b.top};
    const GroupHandle handle(impl, node, known.inside_canvas ? Root::Canvas : Root::Box, units, cache);
    {
        detail::CairoCanvas cairo(*pixmap, false, -box.left, -box.top);
        if (!cairo.ok()) return std::nullopt;
        if (around) {
            // Four bands of whole pixels round the box: cairo then works on
            // those pixels alone wherever it can.
            const PixelBox in = known.pixels();
            cairo_t* cr = cairo.cr();
            cairo_rectangle(cr, box.left, box.top, box.width(), in.top - box.top);
            cairo_rectangle(cr, box.left, in.bottom, box.width(), box.bottom - in.bottom);
            cairo_rectangle(cr, box.left, in.top, in.left - box.left, in.height());
            cairo_rectangle(cr, in.right, in.top, box.right - in.right, in.height());
            cairo_clip(cr);
        }
        if (!handle.draw(cairo.cr(), fragment, scale, -double(b.left) * scale, -double(b.top) * scale)) {
            return std::nullopt;
        }
    }
    return pixmap;
}

// What a picture around the known box tells of it.
enum class Verdict {
    Holds,    // no pixel of alpha 16 or more lies outside the box
    Misses,   // some do: the box is what is drawn
    Unknown,  // the drawing reaches the picture's border: what lies beyond is not seen
};

struct Judgement {
    Verdict verdict = Verdict::Holds;
    PixelBox drawn;  // with Misses: the box and what is drawn outside it
};

Judgement judge(const Pixmap& picture, const PixelBox& box, const PixelBox& known) {
    const auto drawn = detail::drawn_extent(picture);
    if (!drawn) return {};
    if (drawn->reaches_border()) return {Verdict::Unknown, {}};
    const auto counted = detail::drawn_extent(picture, 16);
    if (!counted || known.holds(part_of(box, *counted))) return {};
    const PixelBox out = part_of(box, *drawn);
    return {Verdict::Misses, {std::min(out.left, known.left), std::min(out.top, known.top),
                              std::max(out.right, known.right), std::max(out.bottom, known.bottom)}};
}

// The group at `scale`. Where librsvg's box holds every pixel of alpha 16 or
// more, the group's pixels are those of that box's picture; only where
// something reaches past it is the box what the group is seen to draw.
//
// The box's picture is drawn as a crop has always drawn it wherever that way
// draws the group as the whole drawing does: on the canvas, for a group that
// draws nothing through intermediate surfaces or whose canvas corner falls on
// the pixel grid (librsvg places those surfaces at the viewport's corner, and
// one between pixels would be resampled); on a copy whose viewBox is the box,
// for a group that takes nothing from the viewport's size. Any other group is
// drawn with the box's corner at its pixel (0, 0) by the painter, which keeps
// the canvas's viewport, or one around the picture, on whole pixels.
//
// What lies around the box is seen on a picture of the box with a margin all
// round, moved by whole pixels, wherever that picture shows all that the
// group draws there: always for a group that draws nothing through
// intermediate surfaces; for one that does, only where the picture lies on
// the canvas, whose viewport those surfaces cover. Otherwise, or where the
// drawing runs on past that picture, the group is drawn whole on the same
// grid around the box.
std::optional<Drawn> draw_alone(const SvgTree::Impl& impl, xml::NodeId node, const std::string& fragment,
                                float scale, const Sighting& sighting, HandleCache* cache) {
    if (!(scale > 0) || !std::isfinite(scale)) return std::nullopt;
    const bool isolates = detail::may_isolate(impl, node);
    const auto known = sighting.known ? known_box(impl, *sighting.known, scale) : std::nullopt;
    if (!known) return draw_unknown(impl, node, fragment, scale, sighting, isolates, cache);

    const Grid grid = known->grid(scale);
    const PixelBox inner = known->pixels();
    // The first picture also takes in where librsvg sees anything else drawn
    // (images, whose box its ink box leaves out).
    PixelBox box = inner.grown(MARGIN);
    const auto take_in = [&](const detail::Box& more) {
        const PixelBox wider = box.united(covering(more, grid, MARGIN));
        if (drawable(wider)) box = wider;
    };
    if (const auto seen = sighting.seen()) take_in(*seen);
    // Images that librsvg's box may miss are looked for around the canvas.
    if (!sighting.holds_images) {
        if (const auto found = search_around_canvas(impl, node, fragment, scale, isolates, cache)) take_in(*found);
    }
    if (!drawable(box)) return draw_unknown(impl, node, fragment, scale, sighting, isolates, cache);
    GroupPainter painter(impl, node, fragment, grid, isolates, cache);

    const bool as_always = known->inside_canvas ? !isolates || known->canvas_on_grid(scale)
                                                : !detail::depends_on_viewport(impl, node);
    Judgement judgement{Verdict::Unknown, {}};
    const bool shows_all =
        !isolates || (known->inside_canvas && contains(GroupHandle::canvas_of(impl), box.in_units(grid)));
    if (as_always && shows_all) {
        const auto picture = draw_known(impl, node, fragment, scale, *known, box, cache, true);
        if (!picture) return std::nullopt;
        judgement = judge(*picture, box, inner);
    }
    std::optional<Whole> whole;
    if (judgement.verdict == Verdict::Unknown) {
        whole = draw_whole(painter, box, inner);
        if (!whole) return std::nullopt;
        judgement = judge(whole->picture, whole->box, inner);
    }
    const PointF corner{known->bounds.left, known->bounds.top};
    if (judgement.verdict == Verdict::Holds) {
        painter.release();
        auto pixmap = as_always ? draw_known(impl, node, fragment, scale, *known, inner, cache)
                                : cut(whole->picture, within(whole->box, inner));
        if (!pixmap) return std::nullopt;
        return Drawn{std::move(*pixmap), corner};
    }
    if (whole) return on_drawn_box(painter, *whole, inner);
    auto pixmap = painter.paint(judgement.drawn, judgement.drawn);
    if (!pixmap) return std::nullopt;
    return Drawn{std::move(*pixmap), judgement.drawn.corner(grid)};
}

}  // namespace

std::expected<Pixmap, std::string> render_group_at_window_scale(const SvgTree& tree, std::string_view id,
                                                                std::uint32_t width, std::uint32_t height) {
    const SvgTree::Impl& impl = tree.impl();
    const auto node = find_group(impl, id);
    if (!node) return std::unexpected(node.error());
    const detail::Fit fit = detail::fit(impl.width, impl.height, width, height);
    Pixmap pixmap = detail::new_pixmap(fit.pixels);
    if (!detail::shown_by_switches(impl, *node)) return std::unexpected(no_visible_area(id));

    const std::string fragment = fmt::format("#{}", id);
    const bool valid_scale = fit.scale > 0 && std::isfinite(fit.scale);
    // The picture is the drawing's own canvas: drawn on a handle whose root
    // viewport is that canvas, the group keeps exactly what the whole drawing
    // keeps of it.
    HandleCache cache;
    const Sighting sighting = sight_group(impl, *node, fragment, &cache);
    if (!sighting.known) {
        // librsvg sees nothing drawn (a group of images, say): only a picture tells.
        const double scale = valid_scale ? fit.scale : looking_scale(impl);
        if (!draw_unknown(impl, *node, fragment, scale, sighting, detail::may_isolate(impl, *node), &cache)) {
            return std::unexpected(no_visible_area(id));
        }
    }
    if (!valid_scale) return pixmap;  // a target of no size
    {
        const GroupHandle handle(impl, *node, &cache);
        detail::CairoCanvas cairo(pixmap, false);
        if (!cairo.ok()) return std::unexpected(no_visible_area(id));
        cairo_scale(cairo.cr(), fit.stretch_x, fit.stretch_y);
        if (!handle.draw(cairo.cr(), fragment, fit.scale, 0.0, 0.0)) return std::unexpected(no_visible_area(id));
    }
    return pixmap;
}

namespace {

// render_group_cropped of one group; parsed copies of the text come from the
// cache of a caller that crops several groups, when there is one.
std::expected<GroupRaster, std::string> crop(const SvgTree::Impl& impl, xml::NodeId node, std::string_view id,
                                             float scale, HandleCache* cache) {
    const std::string fragment = fmt::format("#{}", id);
    const Sighting sighting = sight_group(impl, node, fragment, cache);
    auto drawn = draw_alone(impl, node, fragment, scale, sighting, cache);
    if (!drawn) return std::unexpected(no_visible_area(id));
    const Pixmap& pixmap = drawn->pixmap;
    const PointF origin = drawn->origin;

    // The box around the pixels that are more than faint: row by row, the
    // first such pixel from the left and, past what the box already holds,
    // the last from the right.
    const std::uint32_t w = pixmap.width();
    const std::span<const std::uint8_t> data = pixmap.data();
    std::uint32_t min_x = w, min_y = pixmap.height(), max_x = 0, max_y = 0;
    bool any = false;
    for (std::uint32_t y = 0; y < pixmap.height(); ++y) {
        const std::uint8_t* row = data.data() + std::size_t{y} * w * 4;
        const auto faint = [row](std::uint32_t x) { return row[std::size_t{x} * 4 + 3] < 16; };
        std::uint32_t left = 0;
        while (left < w && faint(left)) ++left;
        if (left == w) continue;
        std::uint32_t right = w;
        while (right > std::max(left + 1, max_x) && faint(right - 1)) --right;
        any = true;
        min_x = std::min(min_x, left);
        max_x = std::max(max_x, right);
        min_y = std::min(min_y, y);
        max_y = y + 1;
    }
    if (!any) return std::unexpected(no_visible_area(id));
    const RectF visible{origin.x + float(min_x) / scale, origin.y + float(min_y) / scale,
                        origin.x + float(max_x) / scale, origin.y + float(max_y) / scale};
    return GroupRaster{std::move(drawn->pixmap), origin, visible};
}

// The group with this id, shown where it stands (every switch above it shows
// it), or the error that the group functions give.
std::expected<xml::NodeId, std::string> shown_group(const SvgTree::Impl& impl, std::string_view id) {
    const auto node = find_group(impl, id);
    if (!node) return std::unexpected(node.error());
    if (!detail::shown_by_switches(impl, *node)) return std::unexpected(no_visible_area(id));
    return node;
}

// What decides a group's pixels besides its id: its parent and its own text
// with the id left out. Two groups that share both draw the same pixels; a
// style sheet, which may pick a group by its id, makes none alike.
std::optional<std::string> drawing_key(const SvgTree::Impl& impl, xml::NodeId node) {
    if (impl.has_stylesheet) return std::nullopt;
    const xml::Node& group = impl.document.node(node);
    const xml::Attribute* id = group.id();
    if (!id) return std::nullopt;
    const std::string_view source = impl.source;
    return fmt::format("{}\n{}{}", group.parent, source.substr(group.range.start, id->range.start - group.range.start),
                       source.substr(id->range.end, group.range.end - id->range.end));
}

}  // namespace

std::expected<GroupRaster, std::string> render_group_cropped(const SvgTree& tree, std::string_view id, float scale) {
    const auto node = shown_group(tree.impl(), id);
    if (!node) return std::unexpected(node.error());
    // The copy of the text that sees around the box draws the box too.
    HandleCache cache;
    return crop(tree.impl(), *node, id, scale, &cache);
}

std::expected<std::vector<GroupRaster>, std::string> render_groups_cropped(const SvgTree& tree,
                                                                           std::span<const std::string> ids,
                                                                           float scale) {
    const SvgTree::Impl& impl = tree.impl();
    // The glyphs of a set usually share their ancestors, and so one copy of
    // the text with those neutralised; glyphs that are copies of one another
    // (the same picture in every place of a set) are drawn once.
    HandleCache cache;
    std::unordered_map<std::string, std::size_t> drawn_by_key;
    std::vector<GroupRaster> rasters;
    rasters.reserve(ids.size());
    for (const std::string& id : ids) {
        const auto node = shown_group(impl, id);
        if (!node) return std::unexpected(node.error());
        const auto key = drawing_key(impl, *node);
        if (key) {
            if (const auto same = drawn_by_key.find(*key); same != drawn_by_key.end()) {
                const GroupRaster& earlier = rasters[same->second];
                auto copy = Pixmap::create(earlier.pixmap.width(), earlier.pixmap.height());
                if (!copy) return std::unexpected(no_visible_area(id));
                std::ranges::copy(earlier.pixmap.data(), copy->data().begin());
                rasters.push_back({std::move(*copy), earlier.origin, earlier.visible});
                continue;
            }
        }
        auto raster = crop(impl, *node, id, scale, &cache);
        if (!raster) return std::unexpected(std::move(raster.error()));
        if (key) drawn_by_key.emplace(std::move(*key), rasters.size());
        rasters.push_back(std::move(*raster));
    }
    return rasters;
}

}  // namespace horavelle_core::svg::raster
