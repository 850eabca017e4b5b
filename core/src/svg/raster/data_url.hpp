#pragma once
// `data:` URLs read the way librsvg reads them: the only URLs it loads for a
// drawing that has no base file. The URL is cleaned as a URL parser cleans
// it, then processed as a data URL (a MIME type, percent-decoding, forgiving
// base64), so the bytes here are the bytes librsvg would hand on.

#include <optional>
#include <string>
#include <string_view>

namespace horavelle_core::svg::raster::detail {

struct DataUrl {
    // The MIME type as "type/subtype" (lower case), or empty where librsvg
    // lets the image loader guess the type from the bytes: a URL that names
    // no type (and so stands for "text/plain;charset=US-ASCII").
    std::string mime_type;
    std::string bytes;
};

// The href of an image or the part before `#` of a reference to another
// document, cleaned as a URL: white space and control characters at either
// end dropped, tabs and line ends inside removed. What librsvg resolves.
std::string cleaned_url(std::string_view href);

// Whether a cleaned URL has the data scheme (in any case).
bool is_data_url(std::string_view url);

// The MIME type and bytes of a data URL; none where librsvg loads nothing
// from it: not a data URL, no comma, broken base64, or a fragment (`#`),
// which data URLs may not have.
std::optional<DataUrl> decode_data_url(std::string_view href);

// A data URL of `bytes` that decodes to the same MIME type and bytes (base64;
// an empty type stays the unnamed one, whose bytes are guessed).
std::string write_data_url(std::string_view mime_type, std::string_view bytes);

}  // namespace horavelle_core::svg::raster::detail
