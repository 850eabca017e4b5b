#pragma once
// Reading a face file named on the command line.
//
// The path is untrusted: it may name a directory, a FIFO, a device such as
// /dev/zero or a huge file. Only regular files of at most MAX_FACE_FILE_BYTES
// are read, opening never blocks, and the text must be valid UTF-8.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace horavelle_core::view {

// 64 MiB: far beyond any face drawing, small enough to hold in memory.
inline constexpr std::size_t MAX_FACE_FILE_BYTES = std::size_t{64} << 20;

// The whole file as text, or the reason it cannot be had: the system's text of
// an open or read failure, "not a regular file", "file is larger than 64 MiB",
// or "stream did not contain valid UTF-8".
std::expected<std::string, std::string> read_face_file(std::string_view path);

// Whether `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

}  // namespace horavelle_core::view
