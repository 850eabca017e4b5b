// The marker points of a drawing, for comparing two builds bit for bit and
// for timing marker resolution (bench/marker_points/marker_points_bench.py).
//
//   bench-marker_points FILE               every element id of FILE and its point
//   bench-marker_points FILE --id ID       that one id
//   bench-marker_points FILE --time IDS    one resolution of the comma-separated
//                                          ids as the face's construction makes
//                                          it, and how long it took
//
// A point is printed as "<id>\t<x>\t<y>" with both numbers in C's hexadecimal
// floating-point form (exact), "<id>\tnone" without one, and "error\t<message>"
// when the drawing does not parse. The ids are those of the elements outside
// metadata blocks, each once, in document order, all resolved in one call as
// the face's construction resolves a face's markers; where that call hangs,
// the driver asks for each id alone.

#include "horavelle_core/svg/raster.hpp"
#include "horavelle_platform/xml.hpp"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace raster = horavelle_core::svg::raster;
namespace xml = horavelle_platform::xml;

std::vector<std::string> element_ids(std::string_view text) {
    std::vector<std::string> ids;
    const auto doc = xml::parse(text);
    if (!doc) return ids;
    std::set<std::string, std::less<>> seen;
    for (xml::NodeId i = 0; i < doc->size(); ++i) {
        const xml::Node& node = doc->node(i);
        if (!node.is_element()) continue;
        if (node.local_name == "metadata" || node.local_name == "horavelle") {
            i = node.subtree_end - 1;
            continue;
        }
        if (const xml::Attribute* id = node.id(); id && seen.insert(id->value).second) ids.push_back(id->value);
    }
    return ids;
}

std::vector<std::string> split(std::string_view list) {
    std::vector<std::string> parts;
    while (!list.empty()) {
        const auto comma = list.find(',');
        parts.emplace_back(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    }
    return parts;
}

void print(const std::string& id, const std::optional<raster::PointF>& point) {
    if (point) {
        std::printf("%s\t%a\t%a\n", id.c_str(), double(point->x), double(point->y));
    } else {
        std::printf("%s\tnone\n", id.c_str());
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: %s FILE [--id ID | --time IDS]\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    if (!in && !in.eof()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    const std::string_view mode = argc == 4 ? argv[2] : "";

    if (mode == "--time") {
        const std::vector<std::string> ids = split(argv[3]);
        const auto start = std::chrono::steady_clock::now();
        const auto points = raster::locate_markers(text, ids);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        if (!points) {
            std::printf("error\t%s\n", points.error().c_str());
            return 1;
        }
        for (std::size_t i = 0; i < ids.size(); ++i) print(ids[i], (*points)[i]);
        std::printf("ms\t%.3f\n", took.count());
        return 0;
    }

    const std::vector<std::string> ids = mode == "--id" ? std::vector<std::string>{argv[3]} : element_ids(text);
    const auto points = raster::locate_markers(text, ids);
    if (!points) {
        std::printf("error\t%s\n", points.error().c_str());
        return 0;
    }
    for (std::size_t i = 0; i < ids.size(); ++i) print(ids[i], (*points)[i]);
    return 0;
}
