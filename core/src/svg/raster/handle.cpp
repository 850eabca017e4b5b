// librsvg handles: loading and asking for boxes; edits of the text they load.

#include "internal.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace horavelle_core::svg::raster {

namespace {
// Loads text into librsvg handles, asks librsvg for a layer's boxes, and helps to write edits of
// SVG text. layer_geometry measures on a viewport enlarged or reduced by a work scale, which
// work_scale_for can choose, and divides the boxes by it again, so callers see drawing units. The
// parse counter is the only state kept here.
std::atomic<std::uint64_t> parsed{0};
}  // namespace

std::uint64_t texts_parsed() { return parsed.load(std::memory_order_relaxed); }

}  // namespace horavelle_core::svg::raster

namespace horavelle_core::svg::raster::detail {

std::expected<Handle, std::string> load_handle(std::string_view text) {
    // Counted before parsing, so refused texts count too.
    parsed.fetch_add(1, std::memory_order_relaxed);
    GError* raw_error = nullptr;
    // No base file: relative references in a face must never reach the disk.
    Handle handle(rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), &raw_error));
    Error error(raw_error);
    if (!handle) {
        return std::unexpected(error ? std::string(error->message) : std::string("the drawing does not load"));
    }
    // At 96 dpi an inch is 96 px, as in CSS, whatever librsvg's default is.
    rsvg_handle_set_dpi(handle.get(), 96.0);
    return handle;
}

std::optional<Geometry> layer_geometry(RsvgHandle* handle, const char* fragment, float width, float height,
                                       double work_scale) {
    const RsvgRectangle viewport{0.0, 0.0, double(width) * work_scale, double(height) * work_scale};
    RsvgRectangle ink{};
    RsvgRectangle logical{};
    GError* raw_error = nullptr;
    const gboolean ok = rsvg_handle_get_geometry_for_layer(handle, fragment, &viewport, &ink, &logical, &raw_error);
    Error error(raw_error);
    if (!ok) return std::nullopt;
    auto back = [work_scale](const RsvgRectangle& r) {
        return Box{r.x / work_scale, r.y / work_scale, r.width / work_scale, r.height / work_scale};
    };
    Geometry geometry{back(ink), back(logical)};
    // One value that is not finite discards both boxes, so callers need not check for it.
    for (double v : {geometry.ink.x, geometry.ink.y, geometry.ink.width, geometry.ink.height, geometry.logical.x,
                     geometry.logical.y, geometry.logical.width, geometry.logical.height}) {
        if (!std::isfinite(v)) return std::nullopt;
    }
    return geometry;
}

// Picks a power of two, so scaling and scaling back add no rounding of their own. A side that is
// zero, negative or infinite gives 1.
double work_scale_for(float width, float height) {
    const double side = std::max(double(width), double(height));
    if (!(side > 0) || !std::isfinite(side)) return 1.0;
    int exponent = 0;
    std::frexp(side, &exponent);  // side = m * 2^exponent, 0.5 <= m < 1
    // For a side of 20000 the exponent is 15, so the scale is 0.5 and the side becomes 10000.
    if (side > 16384.0) return std::ldexp(1.0, 14 - exponent);  // side becomes 8192 ..< 16384
    // For a side of 10 the exponent is 4, so the scale is 8 and the side becomes 80.
    if (side < 64.0) return std::ldexp(1.0, 7 - exponent);       // side becomes 64 ..< 128
    return 1.0;
}

std::string_view trim(std::string_view text) {
    constexpr std::string_view SPACE = " \t\r\n\f";
    const auto first = text.find_first_not_of(SPACE);
    // Text of nothing but space ends here; substr would throw on npos.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(SPACE) - first + 1);
}

std::size_t after_name(const horavelle_platform::xml::Node& element) {
    // For "<svg:image" at offset 100 this is 100 + 1 + 5 + 4 = 110, just past the name.
    return element.start_tag.start + 1 + element.local_name.size() +
           (element.prefix.empty() ? 0 : element.prefix.size() + 1);
}

std::string escaped_attribute(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            // An XML parser turns a literal tab or line break in an attribute value into a space;
            // a character reference survives.
            case '\t': out += "&#9;"; break;
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string qualified_name(const horavelle_platform::xml::Node& element, std::string_view local_name) {
    // Sharing the element's prefix keeps the new name in its namespace: "g" beside "svg:image"
    // becomes "svg:g".
    if (element.prefix.empty()) return std::string(local_name);
    return fmt::format("{}:{}", element.prefix, local_name);
}

}  // namespace horavelle_core::svg::raster::detail
