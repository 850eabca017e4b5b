#pragma once
// Reads a compiled resource file (.res): a run of entries, each a header naming
// the resource's type, name and language, followed by its data. Entries and
// the fields after the name start on four-byte boundaries. The file opens with
// an empty entry that marks it as a 32-bit resource file.

#include <cstdint>
#include <expected>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace horavelle_test::res {

inline constexpr std::uint16_t RT_ICON = 3;
inline constexpr std::uint16_t RT_STRING = 6;
inline constexpr std::uint16_t RT_GROUP_ICON = 14;
inline constexpr std::uint16_t RT_VERSION = 16;
inline constexpr std::uint16_t RT_MANIFEST = 24;

// A type or a name: a number, or a text when `number` is 0 and `text` is set.
struct ResourceId {
  std::uint16_t number = 0;
  std::u16string text;
  bool operator==(const ResourceId&) const = default;
};

struct Resource {
  ResourceId type;
  ResourceId name;
  std::uint16_t language = 0;
  std::vector<std::uint8_t> data;
};

inline std::uint16_t read16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

inline std::uint32_t read32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return read16(bytes, at) | static_cast<std::uint32_t>(read16(bytes, at + 2)) << 16;
}

inline std::size_t align4(std::size_t offset) { return (offset + 3) & ~std::size_t{3}; }

// Reads a NUL-terminated UTF-16 text starting at `at`, which it moves past the NUL.
inline std::expected<std::u16string, std::string> read_text(const std::vector<std::uint8_t>& bytes,
                                                            std::size_t& at, std::size_t end) {
  std::u16string text;
  for (;;) {
    if (at + 2 > end) return std::unexpected("text runs past its end");
    const std::uint16_t unit = read16(bytes, at);
    at += 2;
    if (unit == 0) return text;
    text.push_back(static_cast<char16_t>(unit));
  }
}

namespace detail {

// A number is written as 0xFFFF and the number; anything else starts a text.
inline std::expected<ResourceId, std::string> read_id(const std::vector<std::uint8_t>& bytes, std::size_t& at,
                                                      std::size_t end) {
  if (at + 4 <= end && read16(bytes, at) == 0xFFFF) {
    ResourceId id{read16(bytes, at + 2), {}};
    at += 4;
    return id;
  }
  auto text = read_text(bytes, at, end);
  if (!text) return std::unexpected(text.error());
  return ResourceId{0, std::move(*text)};
}

}  // namespace detail

inline std::expected<std::vector<Resource>, std::string> parse(const std::vector<std::uint8_t>& bytes) {
  std::vector<Resource> resources;
  std::size_t at = 0;
  bool first = true;
  while (at < bytes.size()) {
    if (bytes.size() - at < 8) return std::unexpected("truncated entry header");
    const std::uint32_t data_size = read32(bytes, at);
    const std::uint32_t header_size = read32(bytes, at + 4);
    if (header_size < 8 || header_size > bytes.size() - at || data_size > bytes.size() - at - header_size) {
      return std::unexpected("entry sizes run past the end of the file");
    }
    const std::size_t header_end = at + header_size;
    std::size_t field = at + 8;
    auto type = detail::read_id(bytes, field, header_end);
    if (!type) return std::unexpected(type.error());
    auto name = detail::read_id(bytes, field, header_end);
    if (!name) return std::unexpected(name.error());
    field = align4(field);
    // DataVersion, MemoryFlags, LanguageId, Version, Characteristics.
    if (field + 16 != header_end) return std::unexpected("header size does not match its fields");
    const std::uint16_t language = read16(bytes, field + 6);

    if (first) {
      if (data_size != 0 || type->number != 0 || name->number != 0 || !type->text.empty()) {
        return std::unexpected("the file does not open with the empty marker entry");
      }
      first = false;
    } else {
      resources.push_back(Resource{std::move(*type), std::move(*name), language,
                                   {bytes.begin() + static_cast<std::ptrdiff_t>(header_end),
                                    bytes.begin() + static_cast<std::ptrdiff_t>(header_end + data_size)}});
    }
    at = align4(header_end + data_size);
  }
  if (first) return std::unexpected("empty file");
  return resources;
}

inline std::expected<std::vector<Resource>, std::string> read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::unexpected("cannot open " + path);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  return parse(bytes);
}

// The resource of that numeric type and name, or null.
inline const Resource* find(const std::vector<Resource>& resources, std::uint16_t type, std::uint16_t name) {
  for (const Resource& resource : resources) {
    if (resource.type == ResourceId{type, {}} && resource.name == ResourceId{name, {}}) return &resource;
  }
  return nullptr;
}

// UTF-16 to UTF-8, for comparing with the program's own texts.
inline std::string to_utf8(const std::u16string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace horavelle_test::res
