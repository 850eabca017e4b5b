#pragma once
// Data URLs as librsvg reads them, and written anew. librsvg loads a URL
// only when it is a data URL here (the drawing has no base file): a `use` of
// an element of another document, an XInclude, an image.

#include <optional>
#include <string>
#include <string_view>

namespace horavelle_core::svg::raster::detail {

// What a URL is to librsvg.
enum class UrlKind {
    other,        // not a data URL
    data,         // a data URL that it reads
    unreadable,   // a data URL that it loads nothing from
};

struct DataUrl {
    UrlKind kind = UrlKind::other;
    // The media type as written, without the white space around it and
    // without a `;base64` mark.
    std::string media_type;
    std::string bytes;  // the content, decoded
};

// `url` read as librsvg reads it: the control characters and blanks at
// either end and every tab and line end left out, the scheme in any case,
// the content percent-decoded and, after a `;base64` mark, decoded from
// base64 (white space skipped, padding optional). A fragment (`#`), a missing
// comma and base64 that does not decode make it unreadable.
DataUrl read_data_url(std::string_view url);

// A data URL of `bytes` that librsvg reads with the same media type.
std::string write_data_url(std::string_view media_type, std::string_view bytes);

}  // namespace horavelle_core::svg::raster::detail
