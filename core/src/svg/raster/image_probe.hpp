#pragma once
// The size an image declares, read without decoding its pixels, through the
// image loaders of gdk-pixbuf that librsvg decodes images with: the same
// loader for the same bytes, stopped as soon as it has said its size.

#include "horavelle_core/svg/raster.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace horavelle_core::svg::raster::detail {

// The gdk-pixbuf format ("png", "svg", ...) of the loader that librsvg's
// image loading picks: the one for the MIME type, or where `mime_type` is
// empty the one whose type the bytes' first 4 KiB are taken for. None where
// no loader takes them: librsvg then draws no image.
std::optional<std::string> image_format(std::string_view mime_type, std::string_view bytes);

struct DeclaredImage {
    // The size the loader gives before it allocates or decodes pixels; none
    // where it refuses the bytes before that (librsvg then has no image).
    std::optional<PixelSize> size;
    // Images inside the bytes that the format's loader hands whole to a
    // loader it lets guess their type (ICNS and QuickTime images): each is
    // an image of its own, to be read the same way.
    std::vector<std::string_view> parts;
};

// Whether the size that images of this format declare can be read without
// decoding them: true for the loaders of gdk-pixbuf and librsvg (PNG, JPEG,
// GIF, BMP, PNM, TGA, TIFF, ICO, ANI, XPM, XBM, ICNS, QuickTime, SVG). A
// loader installed besides them might decode a whole picture before it
// says its size.
bool readable_format(std::string_view format);

// What bytes that `format`'s loader reads declare. For most formats the
// loader itself is asked; XBM, ICNS and QuickTime images are read here,
// since their loaders decode everything before they give a size. An SVG
// image is sized by librsvg itself, which may load images the SVG holds:
// check those first.
DeclaredImage declared_image(std::string_view format, std::string_view bytes);

}  // namespace horavelle_core::svg::raster::detail
