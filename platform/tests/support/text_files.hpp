#pragma once
// Test helper: whole text files read and written at once.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace horavelle_test {

// The file's whole text, or empty when it cannot be read.
inline std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes `text` as the whole file, making its folders first.
inline void write_text(const std::filesystem::path& file, std::string_view text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

}  // namespace horavelle_test
