// The logo drawing, and its angles written into it.

#include "horavelle_core/renderer/svg/loading.hpp"

#include <fmt/format.h>

namespace horavelle_core::renderer::svg::loading {

// Both rings turn about (202.08, 174.97) inside the translated group, the
// centre (650, 650) of the drawing.
const std::string_view LOADING_SVG_TEMPLATE = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1300 1300">
<g transform="translate(447.92 475.03)" fill-rule="evenodd">
<g transform="rotate({MIDDLE} 202.08 174.97)"><path fill="#e3b34c" d="M325.21 -163.32 A360 360 0 1 1 -136.21 51.84 L-79.83 72.36 A300 300 0 1 0 304.69 -106.94 Z"/></g>
<path fill="#d8dde6" d="M123.42 391.10 A230 230 0 0 1 123.42 -41.16 L143.94 15.22 A170 170 0 0 0 143.94 334.72 Z"/>
<g transform="rotate({OUTER} 202.08 174.97)"><path fill="#3aa6b9" d="M635.09 424.97 A500 500 0 1 1 523.47 -208.05 L478.48 -154.43 A430 430 0 1 0 574.47 389.97 Z"/></g>
</g>
</svg>
)svg";

namespace {

// Writes the angles of one frame into the logo drawing. Each call fills its own copy, so the
// template keeps its placeholders for the next frame, and the search goes on behind the inserted
// text, so a value is not searched itself.
void replace_all(std::string& text, std::string_view placeholder, const std::string& value) {
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
}

}  // namespace

std::string fill_template(float angle) {
    std::string text(LOADING_SVG_TEMPLATE);
    replace_all(text, "{MIDDLE}", fmt::format("{:.1f}", angle));
    // The outer ring gets the opposite sign and so turns against the middle one: 90 gives 90.0 and
    // -90.0. At angle 0 this writes -0.0, which is still a valid number in SVG.
    replace_all(text, "{OUTER}", fmt::format("{:.1f}", -angle));
    return text;
}

}  // namespace horavelle_core::renderer::svg::loading
