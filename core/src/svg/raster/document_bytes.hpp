#pragma once
// The text of a document that librsvg reads from bytes (an SVG image, an
// external document, included XML): unpacked where it is gzip-compressed,
// and turned into UTF-8 where it is written in another encoding.

#include <cstddef>
#include <string>
#include <string_view>

namespace horavelle_core::svg::raster::detail {

struct DocumentText {
    enum class Status {
        text,         // `text` holds the document as UTF-8
        unreadable,   // broken compressed data: librsvg reads nothing from it either
        too_large,    // it unpacks to more than the limit
        unconverted,  // an encoding that cannot be turned into UTF-8
    };
    Status status = Status::text;
    std::string text;
};

// The bytes as the XML text librsvg parses, at most `limit` bytes of it.
DocumentText document_text(std::string_view bytes, std::size_t limit);

// Whether text begins as an XML document does: with `<` after an optional
// byte-order mark and white space.
bool looks_like_xml(std::string_view text);

}  // namespace horavelle_core::svg::raster::detail
