#pragma once
// Helpers shared by the metadata parser's tests: small faces built around a
// metadata block, parsing with a marker look-up that must not be needed, and
// the parser's warnings.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "horavelle_core/metadata/parser.hpp"
#include "support/log_capture.hpp"

namespace horavelle_test {

namespace parser = horavelle_core::metadata::parser;
namespace settings = horavelle_core::settings;

// A face whose only metadata block holds `children`, with `block_attributes`
// written into the block's start tag.
inline std::string face(std::string_view children, std::string_view block_attributes = "") {
    return fmt::format(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"400\">\n"
        "  <metadata><horavelle{}{}>{}</horavelle></metadata>\n"
        "  <g id=\"hand\"><rect width=\"4\" height=\"100\"/></g>\n"
        "</svg>\n",
        block_attributes.empty() ? "" : " ", block_attributes, children);
}

inline std::string read_fixture(std::string_view name) {
    std::ifstream file(std::string(HORAVELLE_TEST_DATA) + "/" + std::string(name), std::ios::binary);
    EXPECT_TRUE(file.good()) << name;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A marker look-up for faces that name no marker: being called is a failure.
inline parser::MarkerLocator unexpected_marker_lookup() {
    return [](std::string_view,
              std::span<const std::string>) -> std::expected<std::vector<std::optional<parser::Point>>, std::string> {
        ADD_FAILURE() << "markers looked up for a face without markers";
        return std::unexpected(std::string("no markers expected"));
    };
}

// A marker look-up that finds every marker at the same point.
inline parser::MarkerLocator markers_at(parser::Point point) {
    return [point](std::string_view, std::span<const std::string> ids)
               -> std::expected<std::vector<std::optional<parser::Point>>, std::string> {
        return std::vector<std::optional<parser::Point>>(ids.size(), point);
    };
}

inline std::expected<parser::FaceMetadata, std::string> parse(std::string_view svg,
                                                              const settings::SettingsMap& saved = {}) {
    return parser::parse_metadata(svg, saved, unexpected_marker_lookup());
}

// As parse, for faces that name markers: each is found at (1, 2).
inline std::expected<parser::FaceMetadata, std::string> parse_with_markers(std::string_view svg,
                                                                           const settings::SettingsMap& saved = {}) {
    return parser::parse_metadata(svg, saved, markers_at({1.0f, 2.0f}));
}

// The parser's warnings, in order.
inline std::vector<std::string> parser_warnings(const LogCapture& capture) {
    std::vector<std::string> out;
    for (const auto& message : capture.messages()) {
        if (message.target == "horavelle_core::metadata::parser" && message.level == horavelle_platform::log::Level::Warn) {
            out.push_back(message.message);
        }
    }
    return out;
}

inline horavelle_core::TimeOfDay at(std::uint32_t hour, std::uint32_t minute, std::uint32_t second = 0) {
    return {hour, minute, second, 0};
}

}  // namespace horavelle_test
