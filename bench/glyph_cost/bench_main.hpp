#pragma once
// The main of a glyph cost benchmark program, which can also write the faces
// it measures as face files for the whole program:
//
//   bench-<name> --write-faces DIR   writes DIR/<face>.svg for every face, names them and ends
//   bench-<name> [benchmark flags]   runs the benchmarks
//
// The faces are made by the same code in both cases, so the program opens
// exactly the drawings that the library benchmarks draw.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bench_glyph_cost {

// A face: its file name (without ".svg") and its text.
using NamedFaces = std::vector<std::pair<std::string, std::string>>;

inline int run_or_write_faces(int argc, char** argv, const std::function<NamedFaces()>& faces) {
    if (argc == 3 && std::string_view(argv[1]) == "--write-faces") {
        for (const auto& [name, text] : faces()) {
            const std::string path = std::string(argv[2]) + "/" + name + ".svg";
            std::ofstream out(path, std::ios::binary);
            out << text;
            if (!out.flush()) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
            std::printf("%s\t%zu\n", path.c_str(), text.size());
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench_glyph_cost
