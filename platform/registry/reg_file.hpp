#pragma once
// The text form of registry export files ("Windows Registry Editor Version 5.00").

#include "horavelle_platform/registry.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace horavelle_platform::registry {

// One key's file: its full path and its values in file order.
struct RegFile {
    std::string key_path;  // "HKEY_CURRENT_USER\Software\Horavelle\Pellax"
    std::vector<std::pair<std::string, RegistryValue>> values;

    const RegistryValue* find(std::string_view name) const;
    void set(std::string_view name, RegistryValue value);
    bool erase(std::string_view name);
};

// Reads a file with at most one key section; the error says what is wrong and where.
std::expected<RegFile, std::string> parse_reg_file(std::string_view text);
std::string write_reg_file(const RegFile& file);

// UTF-16 code units of a UTF-8 text; an invalid byte becomes U+FFFD.
std::u16string utf8_to_utf16(std::string_view text);
// UTF-8 of UTF-16 code units; an unpaired surrogate becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view units);

}  // namespace horavelle_platform::registry
