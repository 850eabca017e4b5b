#pragma once
// The text form of registry export files ("Windows Registry Editor Version 5.00").

#include "horavelle_platform/registry.hpp"

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace horavelle_platform::registry {

// A line of a key's file that was left out, and why.
struct SkippedLine {
    std::size_t line = 0;
    std::string reason;
};

// One key's file: its full path and its values in file order. Values change only
// through set and erase, which keep the name index in step, so that a file of many
// values is read and changed in time linear in its size.
struct RegFile {
    std::string key_path;  // "HKEY_CURRENT_USER\Software\Horavelle\Pellax"
    std::vector<std::pair<std::string, RegistryValue>> values;
    // The first lines that could not be read, and how many there were in all; their
    // values are missing from `values`. Only a few are kept, so a file of bad lines
    // costs no more memory than a good one.
    std::vector<SkippedLine> skipped;
    std::size_t skipped_lines = 0;

    static constexpr std::size_t kept_skipped_lines = 10;

    const RegistryValue* find(std::string_view name) const;
    void set(std::string_view name, RegistryValue value);
    bool erase(std::string_view name);
    // Makes room for `count` values at once rather than growing step by step.
    void reserve(std::size_t count);
    void skip(std::size_t line, std::string reason);
    // Whether every line was read, so that writing the values back loses nothing.
    bool whole() const { return skipped_lines == 0; }

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> index_;
};

// Reads a file with at most one key section, in UTF-8 (a byte-order mark is passed
// over) or in UTF-16LE with a byte-order mark. A file that is not an export file at all
// is an error; a line that cannot be read is recorded in `skipped` and costs only the
// value it gives (a value named twice keeps its first line).
std::expected<RegFile, std::string> parse_reg_file(std::string_view text);
std::string write_reg_file(const RegFile& file);

// UTF-16 code units of a UTF-8 text; an invalid byte becomes U+FFFD.
std::u16string utf8_to_utf16(std::string_view text);
// UTF-8 of UTF-16 code units; an unpaired surrogate becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view units);

}  // namespace horavelle_platform::registry
