#include "horavelle_core/metadata/parser.hpp"

#include "metadata/parser/clock_children.hpp"
#include "metadata/parser/options.hpp"
#include "metadata/parser/size_formula.hpp"

namespace horavelle_core::metadata::parser {

namespace xml = horavelle_platform::xml;

namespace {

constexpr std::string_view background_key = "backgroundcolor";

}  // namespace

std::expected<FaceMetadata, std::string> parse_metadata(std::string_view svg, const settings::SettingsMap& saved,
                                                        const MarkerLocator& locate_markers) {
    const auto document = parse_metadata_document(svg);
    if (!document) return std::unexpected(document.error());

    // The options map exists only while the face is read. Its values become
    // one table of variables that every formula of the face holds a share of.
    const settings::SettingsMap options = detail::build_options_map(*document, saved);
    const formula::OptionVariables variables(options);

    FaceMetadata metadata;
    // A face that does not declare its background colour takes the saved one.
    metadata.background = options.color(background_key);
    if (!metadata.background) metadata.background = saved.color(background_key);

    metadata.size = detail::read_size(*document, variables);

    for (const xml::NodeId child : clock_element_children(*document)) {
        detail::read_clock_child(*document, child, variables, metadata);
    }

    if (needs_markers(metadata.elements)) {
        const auto resolved = resolve_markers(metadata.elements, svg, locate_markers);
        if (!resolved) return std::unexpected(resolved.error());
    }
    return metadata;
}

}  // namespace horavelle_core::metadata::parser
