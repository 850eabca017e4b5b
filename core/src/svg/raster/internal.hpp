#pragma once
// What the files of the raster module share: librsvg handles, the parsed
// drawing's innards, cairo surfaces over pixel maps and text edits.

#include "horavelle_core/svg/processor.hpp"
#include "horavelle_core/svg/raster.hpp"
#include "horavelle_platform/xml.hpp"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace horavelle_core::svg::raster::detail {

struct HandleDeleter {
    void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
using Handle = std::unique_ptr<RsvgHandle, HandleDeleter>;

struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
using Error = std::unique_ptr<GError, ErrorDeleter>;

// The text without the XML and CSS white space (blank, tab, line feed,
// carriage return, form feed) at either end.
std::string_view trim(std::string_view text);

// Where an element's start tag ends its name: an attribute inserted here is
// the element's first.
std::size_t after_name(const horavelle_platform::xml::Node& element);

// Loads a drawing at 96 dots per inch with no base file, so that nothing
// outside the text is ever read. The error is librsvg's message.
std::expected<Handle, std::string> load_handle(std::string_view text);

// Edits of the drawing's text by byte ranges.
using Edit = processor::TextEdit;
using processor::apply_edits;

// A value written for an attribute between double or single quotes, so that
// an XML reader gives back exactly `value` (references expanded, white space
// as it is): markup characters, both quotes and the white space that
// attribute normalisation would turn into blanks are written as references.
std::string escaped_attribute(std::string_view value);

// The name of a new element in the namespace of `element`, under the same
// prefix: where it stands beside or around `element`, the prefix is declared
// there too unless `element` declares it itself.
std::string qualified_name(const horavelle_platform::xml::Node& element, std::string_view local_name);

// A rectangle in double precision, as x, y, width, height.
struct Box {
    double x = 0, y = 0, width = 0, height = 0;
    bool has_area() const { return width > 0 && height > 0; }
    bool finite() const { return std::isfinite(x + y + width + height); }
    bool contains(const Box& inner) const {
        return inner.x >= x && inner.y >= y && inner.x + inner.width <= x + width &&
               inner.y + inner.height <= y + height;
    }
    Box united(const Box& other) const {
        const double left = std::min(x, other.x), top = std::min(y, other.y);
        const double right = std::max(x + width, other.x + other.width);
        const double bottom = std::max(y + height, other.y + other.height);
        return {left, top, right - left, bottom - top};
    }
    RectF to_rect() const {
        return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + width),
                static_cast<float>(y + height)};
    }
};

// Ink box (strokes included) and logical box (geometry only) of an element or
// of the whole drawing (`fragment` null), in drawing units. librsvg gives
// boxes in the units of the root's width and height, which the tree sets to
// the drawing's size times `work_scale`; the boxes are scaled back here.
struct Geometry {
    Box ink;
    Box logical;
};
std::optional<Geometry> layer_geometry(RsvgHandle* handle, const char* fragment, float width, float height,
                                       double work_scale);

// Whether a systemLanguage list names English: a tag "en" or one that starts
// with "en-", in any case. Faces see English whatever the process's locale.
bool matches_english(std::string_view list);

// 1, or for a drawing whose larger side is above 16384 or below 64 units a
// power of two that brings it into 8192 ..< 16384 or 64 ..< 128: cairo's 24.8
// fixed point then keeps both range and precision, and librsvg's
// intermediate surfaces stay within cairo's size limit.
double work_scale_for(float width, float height);

// A cairo image surface drawing straight into a pixel map. The pixel map's
// bytes are turned into cairo's native-endian ARGB words on construction and
// back into R, G, B, A on `finish`. A device offset of whole pixels moves
// everything drawn by that many pixels, right and down, below librsvg and
// the transforms it builds: the pixels come out exactly as on a surface
// without the offset, only moved.
class CairoCanvas {
public:
    explicit CairoCanvas(Pixmap& pixmap, bool keep_content, double device_x = 0, double device_y = 0);
    ~CairoCanvas();
    CairoCanvas(const CairoCanvas&) = delete;
    CairoCanvas& operator=(const CairoCanvas&) = delete;
    cairo_t* cr() const { return cr_; }
    // Whether there is a context to draw with, and it has not failed.
    bool ok() const { return cr_ != nullptr && cairo_status(cr_) == CAIRO_STATUS_SUCCESS; }
    // What went wrong, as cairo says it.
    std::string error() const;

private:
    Pixmap& pixmap_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    cairo_status_t status_ = CAIRO_STATUS_SUCCESS;
};

// Swaps a buffer of premultiplied pixels between R, G, B, A bytes and cairo's
// native-endian ARGB32 words (the same operation both ways on little-endian).
void rgba_to_cairo(std::span<std::uint8_t> bytes);
void cairo_to_rgba(std::span<std::uint8_t> bytes);

}  // namespace horavelle_core::svg::raster::detail

namespace horavelle_core::svg::raster {

struct SvgTree::Impl {
    std::string source;                          // the text as given
    horavelle_platform::xml::Document document;  // of `source`
    // Edits that make the text librsvg draws: metadata blocks cut out, and a
    // viewBox given to a drawing that has none.
    std::vector<detail::Edit> base_edits;
    // The same without the root's viewBox, width and height: for a copy whose
    // root is given a viewport of its own.
    std::vector<detail::Edit> content_edits;
    std::vector<horavelle_platform::xml::ByteRange> cuts;  // sorted, disjoint
    bool has_stylesheet = false;
    float width = 0;
    float height = 0;
    double work_scale = 1;  // the root's width and height as librsvg sees them, per drawing unit

    // Where the root's user units land on the canvas: canvas = scale * user + offset.
    struct CanvasMap {
        double scale_x = 1, scale_y = 1, offset_x = 0, offset_y = 0;
    };
    CanvasMap canvas;

    mutable std::mutex mutex;  // librsvg handles are not safe to use from two threads at once
    detail::Handle handle;     // the drawing text, parsed

    // An edit that gives the root element this attribute value, replacing its
    // own value or adding the attribute.
    detail::Edit root_attribute_edit(std::string_view name, std::string value) const;

    // Whether a byte offset lies inside a cut-out metadata block.
    bool is_cut(std::size_t offset) const;
    // The first element outside metadata blocks whose id is `id`, or no_node.
    horavelle_platform::xml::NodeId find(std::string_view id) const;
};

}  // namespace horavelle_core::svg::raster

namespace horavelle_core::svg::raster::detail {

// Whether an element is an SVG one: in the SVG namespace, or in none.
inline bool in_svg_namespace(const horavelle_platform::xml::Node& node) {
    return node.namespace_uri.empty() || node.namespace_uri == horavelle_platform::xml::svg_namespace;
}

}  // namespace horavelle_core::svg::raster::detail
