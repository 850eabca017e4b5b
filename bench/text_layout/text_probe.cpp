// One drawing through one way of drawing it, in a process of its own: what
// librsvg's text layout does with it. A panic in librsvg cannot cross its C
// interface and ends the process (SIGABRT), so the drivers beside this file
// run each case as a child and read its exit status:
//
//   0  drawn (or measured)
//   2  refused, with the message on the standard output
//   3  the command line or the file was wrong
//
//   bench-text_probe librsvg  FILE SCALE      librsvg alone: the whole drawing at
//                                              SCALE pixels per user unit, through
//                                              the program's font set-up
//   bench-text_probe fit      FILE W H        render_svg_to_fit
//   bench-text_probe window   FILE ID W H     render_group_at_window_scale
//   bench-text_probe cropped  FILE ID SCALE   render_group_cropped
//   bench-text_probe set      FILE ID SCALE   render_groups_cropped of one glyph
//   bench-text_probe markers  FILE ID         locate_markers
//   bench-text_probe parse    FILE            parse_svg_tree alone

#include "svg/raster/internal.hpp"

#include "horavelle_core/svg/raster.hpp"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace raster = horavelle_core::svg::raster;

namespace {

int usage() {
    std::fputs("usage: bench-text_probe librsvg|fit|window|cropped|set|markers|parse FILE [ID] [ARGS]\n", stderr);
    return 3;
}

int refused(const std::string& message) {
    std::printf("refused: %s\n", message.c_str());
    return 2;
}

// The whole drawing under a plain scale, the way the raster module loads it
// but without any of its checks.
int librsvg_alone(const std::string& text, double scale) {
    raster::font_database();
    auto handle = raster::detail::load_handle(text);
    if (!handle) return refused(handle.error());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    gdouble width = 0, height = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle->get(), &width, &height)) width = height = 100;
    const RsvgRectangle viewport{0, 0, width, height};
    GError* error = nullptr;
    const bool drawn = rsvg_handle_render_document(handle->get(), cr, &viewport, &error);
    const std::string message = error ? error->message : "";
    if (error) g_error_free(error);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    if (!drawn) std::printf("librsvg: %s\n", message.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string mode = argv[1];
    std::ifstream file(argv[2], std::ios::binary);
    if (!file) return usage();
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    auto number = [&](int index) { return index < argc ? std::strtod(argv[index], nullptr) : 0.0; };
    auto whole = [&](int index) { return static_cast<std::uint32_t>(number(index)); };

    if (mode == "librsvg" && argc == 4) return librsvg_alone(text, number(3));
    if (mode == "fit" && argc == 5) {
        if (auto size = raster::fitted_svg_size(text, whole(3), whole(4)); !size) return refused(size.error());
        raster::render_svg_to_fit(text, whole(3), whole(4));
        return 0;
    }
    if (mode == "markers" && argc == 4) {
        const std::vector<std::string> ids{argv[3]};
        if (auto points = raster::locate_markers(text, ids); !points) return refused(points.error());
        return 0;
    }
    auto tree = raster::parse_svg_tree(text);
    if (!tree) return refused(tree.error());
    if (mode == "parse" && argc == 3) return 0;
    if (mode == "window" && argc == 6) {
        if (auto picture = raster::render_group_at_window_scale(*tree, argv[3], whole(4), whole(5)); !picture) {
            return refused(picture.error());
        }
        return 0;
    }
    if (mode == "cropped" && argc == 5) {
        if (auto picture = raster::render_group_cropped(*tree, argv[3], static_cast<float>(number(4))); !picture) {
            return refused(picture.error());
        }
        return 0;
    }
    if (mode == "set" && argc == 5) {
        const std::vector<std::string> ids{argv[3]};
        if (auto pictures = raster::render_groups_cropped(*tree, ids, static_cast<float>(number(4))); !pictures) {
            return refused(pictures.error());
        }
        return 0;
    }
    return usage();
}
