// How messages about a drawing name one of its elements.

#include "screening.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace horavelle_core::svg::raster::detail {

std::string source_position(std::string_view source, std::size_t offset) {
    const std::string_view before = source.substr(0, offset);
    const std::size_t line_start = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
    const auto line = 1 + std::ranges::count(before, '\n');
    // Characters, not bytes: UTF-8 continuation bytes do not start one.
    const auto column = 1 + std::ranges::count_if(before.substr(line_start), [](char c) {
                            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
                        });
    return fmt::format("line {}, column {}", line, column);
}

std::string element_label(const SvgTree::Impl& impl, horavelle_platform::xml::NodeId element) {
    return element_label(impl.document, impl.source, element);
}

std::string element_label(const horavelle_platform::xml::Document& document, std::string_view source,
                          horavelle_platform::xml::NodeId element) {
    const horavelle_platform::xml::Node& node = document.node(element);
    // An id wins over a position, so the source is scanned only for elements without one. The
    // offset in start_tag counts from the start of the text the document was parsed from, so
    // `source` has to be that same text.
    if (const horavelle_platform::xml::Attribute* id = node.id()) return fmt::format("Element '{}'", id->value);
    const std::string name = node.prefix.empty() ? node.local_name : fmt::format("{}:{}", node.prefix, node.local_name);
    return fmt::format("Element <{}> at {}", name, source_position(source, node.start_tag.start));
}

}  // namespace horavelle_core::svg::raster::detail
