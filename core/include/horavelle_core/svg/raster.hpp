#pragma once
// Rasterising SVG drawings into premultiplied RGBA pixel maps.
//
// Parsing and drawing are done by librsvg over cairo; this module fixes the
// sizes, transforms and pixel layout the renderers rely on. Every function may
// be called from any thread at the same time, each call on its own text,
// drawing and pixel maps. An `SvgTree` itself may also be shared between
// threads: its operations serialise on it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

namespace horavelle_core::svg::raster {

// A pixel map is at most this wide (exclusive).
inline constexpr std::uint32_t PIXMAP_WIDTH_LIMIT = 536'870'912;  // 2^29
// The largest side that can be drawn into (cairo's image surface limit).
inline constexpr std::uint32_t MAX_RENDER_SIDE = 32'767;
// The most pixels a cropped group render makes (256 MiB of pixels): a face's
// group is untrusted and must not ask for gigabytes.
inline constexpr std::uint64_t MAX_CROPPED_PIXELS = std::uint64_t{1} << 26;

// Images that librsvg decodes for a drawing (data URLs: the only ones it
// loads here) are checked before librsvg is given the text, by the size they
// declare, since librsvg decodes an image at that size whatever its data
// holds. A drawing that breaks one of these limits does not parse.
//
// An image's side: a picture larger than the largest texture (16384 pixels a
// side with Mesa's software renderer) shows nothing more on screen.
inline constexpr std::uint32_t MAX_IMAGE_SIDE = 16'384;
// The pixels of all the distinct images of a drawing, together (an SVG image
// counts at its own size, with the images inside it). Each copy of a face's
// text that librsvg draws decodes them again (the background, every group
// drawn alone, copies made to measure, on several threads), each image at 4
// bytes a pixel and twice that while it is decoded. At this limit the
// program peaked at 263 MB with one such image in the background, at 324 MB
// (382 MB full screen at 3840 x 2160) with it in the background, a hand, a
// glyph set and a sprite, and at 637 MB at 3840 x 2160 with it in eleven
// parts of a face; twice the limit took that last face to 748 MB at 1920 x
// 1080, too near 1 GB.
inline constexpr std::uint64_t MAX_DRAWING_IMAGE_PIXELS = std::uint64_t{1} << 24;
// Documents that librsvg reads from inside a drawing (SVG images, external
// documents, included XML, style sheets) are read here too, for their own
// images: at most this many levels deep,
inline constexpr std::uint32_t MAX_NESTED_DOCUMENT_DEPTH = 8;
// and all of them together (unpacked) at most this many bytes per byte of
// the drawing's text (the character data of its `text` elements, where a
// digit's value goes, left out), plus NESTED_DOCUMENT_BYTES_ALLOWANCE: compressed
// documents are refused before they unpack into more than a drawing of that
// size can reasonably hold.
inline constexpr std::uint64_t NESTED_DOCUMENT_BYTES_PER_TEXT_BYTE = 8;
inline constexpr std::uint64_t NESTED_DOCUMENT_BYTES_ALLOWANCE = std::uint64_t{16} << 20;

struct PointF {
    float x = 0;
    float y = 0;
};

struct RectF {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
};

struct PixelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// A drawing's size in its own units.
struct SizeF {
    float width = 0;
    float height = 0;
    friend bool operator==(const SizeF&, const SizeF&) = default;
};

// A 2D affine transform mapping (x, y) to (xx*x + xy*y + x0, yx*x + yy*y + y0).
struct Transform {
    double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;

    static Transform translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Transform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // `after` applied after this transform.
    Transform then(const Transform& after) const {
        return {after.xx * xx + after.xy * yx, after.yx * xx + after.yy * yx,
                after.xx * xy + after.xy * yy, after.yx * xy + after.yy * yy,
                after.xx * x0 + after.xy * y0 + after.x0, after.yx * x0 + after.yy * y0 + after.y0};
    }
};

// Storage for pixel bytes that come zeroed from the allocator: large blocks are
// fresh pages the system has cleared already, so a new pixel map is not
// cleared a second time. Elements made without a value are left as the
// allocation gave them (zero in a new block).
namespace detail {
// `bytes` zero bytes (at least one), or std::bad_alloc; given back with
// release_zeroed and the same size.
void* allocate_zeroed(std::size_t bytes);
void release_zeroed(void* block, std::size_t bytes) noexcept;
}  // namespace detail

template <class T>
struct ZeroedAllocator {
    using value_type = T;
    ZeroedAllocator() = default;
    template <class U>
    ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(detail::allocate_zeroed(n * sizeof(T)));
    }
    void deallocate(T* block, std::size_t n) noexcept { detail::release_zeroed(block, n * sizeof(T)); }
    template <class U>
    void construct(U*) noexcept {}
    template <class U, class... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator&) = default;
};

using PixelBytes = std::vector<std::uint8_t, ZeroedAllocator<std::uint8_t>>;

// A pixel map: width x height pixels, rows from the top, pixels from the left,
// each pixel the bytes red, green, blue, alpha with the colour premultiplied by
// alpha. A new pixel map is fully transparent.
class Pixmap {
public:
    // None unless both sides are at least 1, the width is below
    // PIXMAP_WIDTH_LIMIT and the memory can be had.
    static std::optional<Pixmap> create(std::uint32_t width, std::uint32_t height);

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    PixelSize size() const { return {width_, height_}; }
    std::span<const std::uint8_t> data() const { return data_; }
    std::span<std::uint8_t> data() { return data_; }
    // Bytes per row (always width * 4).
    std::size_t stride() const { return std::size_t{width_} * 4; }

    // The four bytes (r, g, b, a) of the pixel at column x, row y.
    std::span<const std::uint8_t, 4> pixel(std::uint32_t x, std::uint32_t y) const;

    // Sets every pixel to the given premultiplied colour.
    void fill(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);

    // Gives up the pixel bytes; the pixel map is left empty (0 x 0).
    PixelBytes take_data() &&;

private:
    Pixmap(std::uint32_t width, std::uint32_t height, PixelBytes data)
        : width_(width), height_(height), data_(std::move(data)) {}
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    PixelBytes data_;
};

// The process-wide font database (fontconfig with the system's fonts), built
// once on first need and then only read.
class FontDatabase {
public:
    // Number of font faces known.
    virtual std::size_t face_count() const = 0;

protected:
    ~FontDatabase() = default;
};

// The shared font database, building it on the first call.
std::shared_ptr<const FontDatabase> font_database();

// A parsed drawing, read-only after parsing.
class SvgTree {
public:
    SvgTree(SvgTree&&) noexcept;
    SvgTree& operator=(SvgTree&&) noexcept;
    ~SvgTree();

    // The drawing's size in its own units (user units, 96 per inch).
    float width() const;
    float height() const;

    // Whether some drawing element carries this id.
    bool has_node(std::string_view id) const;

    struct Impl;
    explicit SvgTree(std::unique_ptr<Impl> impl);
    const Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// Result of render_group_cropped.
struct GroupRaster {
    // The group's whole layer box at the requested scale (not cut down).
    Pixmap pixmap;
    // Top-left corner of the layer box, drawing units.
    PointF origin;
    // The box around the pixels with alpha 16 or more, drawing units.
    RectF visible;
};

// Parses SVG text. A text holding "<text" or "<tspan" brings in the font
// database. Every systemLanguage test is decided for "en", whatever the
// process's locale. The error is the parser's message.
std::expected<SvgTree, std::string> parse_svg_tree(std::string_view svg_text);

// The drawing's size fitted into width x height: scale s = min(width / w, height / h)
// in float, each side truncated; a side may come out 0 (or above MAX_RENDER_SIDE).
PixelSize fitted_size(const SvgTree& tree, std::uint32_t width, std::uint32_t height);
// The same for a drawing of this size, without parsing it again.
PixelSize fitted_size(SizeF drawing, std::uint32_t width, std::uint32_t height);

// fitted_size of a text, or the parser's error.
std::expected<PixelSize, std::string> fitted_svg_size(std::string_view svg_text, std::uint32_t width,
                                                      std::uint32_t height);

// The whole drawing fitted into width x height, its top-left corner at pixel
// (0, 0). The pixel map has the fitted size with each side kept between 1 and
// MAX_RENDER_SIDE (a side kept so is drawn stretched to fill it). The text must
// have parsed before: a parse failure ends the process.
Pixmap render_svg_to_fit(std::string_view svg_text, std::uint32_t width, std::uint32_t height);

// As render_svg_to_fit, for a drawing already parsed.
Pixmap render_tree_to_fit(const SvgTree& tree, std::uint32_t width, std::uint32_t height);

// The group with this id alone, where it lies in render_svg_to_fit's picture of
// the same target (same pixel map size). Its ancestors' transforms apply, their
// opacity, clip paths, masks and filters do not. Errors:
// "Element '{}' not found in SVG", "Element '{}' must be a group <g>",
// "Element '{}' has no visible area" (a group that draws nothing, also a
// child that a `switch` passes over, of which the whole drawing shows
// nothing), "Element '{}' is too large to draw at this scale ({} x {}
// pixels)", "Element '{}' cannot be drawn: no memory for a picture of {} x {}
// pixels" and "Element '{}' cannot be drawn: {}" with what librsvg or cairo
// said ("librsvg: ..." or "cairo: ...").
std::expected<Pixmap, std::string> render_group_at_window_scale(const SvgTree& tree, std::string_view id,
                                                                std::uint32_t width, std::uint32_t height);

// The group with this id at `scale` pixels per drawing unit, cut to its layer
// box: librsvg's box of the group (its ink and the reach of its filters),
// its corner at pixel (0, 0) and ceil(side * scale) pixels a side, where that
// box holds every pixel of alpha 16 or more that the group draws at this
// scale; otherwise the whole pixels, counted from that corner (from the
// drawing's origin where librsvg sees nothing drawn), around every pixel it
// draws (fills, strokes, markers, images, text and filter effects), wherever
// it lies. Percentages and gradients resolve against the drawing's own
// viewport. Same errors: a group with no pixel of alpha 16 or more, or at a
// scale that makes no pixel, has no visible area; one whose picture would
// have a side above MAX_RENDER_SIDE or `max_side` (the largest texture it is
// meant for, say), or more than MAX_CROPPED_PIXELS in all, is too large, and
// is refused before a picture that large is drawn. Where librsvg's box has a
// side above `max_side` (as a far-reaching filter region may), the box of
// what is drawn serves.
std::expected<GroupRaster, std::string> render_group_cropped(const SvgTree& tree, std::string_view id, float scale,
                                                          std::uint32_t max_side = MAX_RENDER_SIDE);

// render_group_cropped of each id in order, the same pictures, for groups
// drawn side by side (a glyph set): a copy of the drawing's text parsed for
// one of them serves every other that needs the same copy, and a glyph that
// is a copy of an earlier one (the same text but for its id, under the same
// parent, without a style sheet) is not drawn again. The first error stops
// the work and is the answer.
std::expected<std::vector<GroupRaster>, std::string> render_groups_cropped(const SvgTree& tree,
                                                                           std::span<const std::string> ids,
                                                                           float scale,
                                                                           std::uint32_t max_side = MAX_RENDER_SIDE);

// How many texts librsvg has been given to parse in this process: one or two
// per parsed tree (a second where the drawing's size or viewBox has to be
// written out), one per copy of a text made to draw or to measure a group
// alone, and one per small drawing made to ask which child a `switch` shows.
std::uint64_t texts_parsed();

// How many groups have been drawn alone in this process: one for each call of
// render_group_at_window_scale and render_group_cropped that comes to drawing
// its group, and one for each group of a set that render_groups_cropped draws
// (a glyph that is a copy of an earlier one is not drawn again).
std::uint64_t groups_drawn();

// The box of everything the drawing draws (strokes included), drawing units;
// none when it draws nothing.
std::optional<RectF> drawing_bounds(const SvgTree& tree);

// Draws the whole drawing onto `target` under `transform` (drawing units to
// pixels), source-over.
void render_tree_onto(const SvgTree& tree, Pixmap& target, const Transform& transform);

// Draws `source` onto `target` under `transform` (source pixels to target
// pixels), bicubic filtering, source-over.
void draw_pixmap(Pixmap& target, const Pixmap& source, const Transform& transform);

// Decodes a PNG image into a premultiplied pixel map, or the decoder's error.
std::expected<Pixmap, std::string> decode_png(std::span<const std::uint8_t> png);

// Marker lookup: the middle of the box of the node with this id, with every
// transform applied and without strokes and filter effects, drawing units;
// none when no drawing node has the id or the node has no box.
std::optional<PointF> marker_point(const SvgTree& tree, std::string_view id);

// Parses the text once (a text holding "<text" or "<tspan" brings in the font
// database, as every parse does) and gives marker_point for each id in order.
// The error is the parser's message for a text it refuses.
std::expected<std::vector<std::optional<PointF>>, std::string> locate_markers(std::string_view svg_text,
                                                                              std::span<const std::string> ids);

}  // namespace horavelle_core::svg::raster
