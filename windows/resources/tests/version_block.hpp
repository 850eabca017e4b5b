#pragma once
// Reads a version resource as the tree it is: every node holds its length, the
// length of its value, whether the value is text, a key, the value and its
// children, each part starting on a four-byte boundary.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "res_file.hpp"

namespace horavelle_test::res {

struct VersionNode {
  std::u16string key;
  bool text = false;
  std::vector<std::uint8_t> value;  // a text's value without its closing NUL
  std::vector<VersionNode> children;

  const VersionNode* child(const std::u16string& wanted) const {
    for (const VersionNode& node : children) {
      if (node.key == wanted) return &node;
    }
    return nullptr;
  }

  std::u16string text_value() const {
    std::u16string out;
    for (std::size_t i = 0; i + 1 < value.size(); i += 2) out.push_back(static_cast<char16_t>(read16(value, i)));
    return out;
  }
};

namespace detail {

// The deepest tree a version resource has: root, file info, table, string.
inline constexpr int MAX_VERSION_DEPTH = 4;

inline std::expected<VersionNode, std::string> parse_node(const std::vector<std::uint8_t>& bytes, std::size_t at,
                                                          std::size_t limit, int depth) {
  if (depth > MAX_VERSION_DEPTH) return std::unexpected("version tree nested too deep");
  if (limit - at < 6) return std::unexpected("truncated version node");
  const std::uint16_t length = read16(bytes, at);
  const std::uint16_t value_length = read16(bytes, at + 2);
  const std::uint16_t type = read16(bytes, at + 4);
  if (length < 6 || length > limit - at) return std::unexpected("version node length out of bounds");
  if (type > 1) return std::unexpected("version node type is neither binary nor text");
  const std::size_t end = at + length;

  VersionNode node;
  node.text = type == 1;
  std::size_t field = at + 6;
  auto key = read_text(bytes, field, end);
  if (!key) return std::unexpected(key.error());
  node.key = std::move(*key);
  field = align4(field);

  // A text's value length counts UTF-16 units, a binary value's bytes.
  const std::size_t value_bytes = node.text ? std::size_t{value_length} * 2 : value_length;
  if (value_bytes > 0) {
    if (field > end || value_bytes > end - field) return std::unexpected("version value runs past its node");
    node.value.assign(bytes.begin() + static_cast<std::ptrdiff_t>(field),
                      bytes.begin() + static_cast<std::ptrdiff_t>(field + value_bytes));
    if (node.text) {
      if (node.value.size() < 2 || read16(node.value, node.value.size() - 2) != 0) {
        return std::unexpected("version text without its closing NUL");
      }
      node.value.resize(node.value.size() - 2);
    }
    field += value_bytes;
  }
  for (field = align4(field); field < end; field = align4(field)) {
    auto child = parse_node(bytes, field, end, depth + 1);
    if (!child) return child;
    field += read16(bytes, field);
    node.children.push_back(std::move(*child));
  }
  return node;
}

}  // namespace detail

inline std::expected<VersionNode, std::string> parse_version(const std::vector<std::uint8_t>& bytes) {
  return detail::parse_node(bytes, 0, bytes.size(), 1);
}

}  // namespace horavelle_test::res
