#pragma once
// The options a face declares in its metadata block and how the saved settings
// are laid over them; the resulting map is what every formula of the face sees.

#include <optional>
#include <string>
#include <vector>

#include "horavelle_core/settings.hpp"
#include "horavelle_platform/xml.hpp"

namespace horavelle_core::metadata::parser::detail {

struct DeclaredOption {
    std::string name;
    settings::OptionValue value;
};

// One `option` child, or nothing after logging why it is ignored.
std::optional<DeclaredOption> parse_option(const horavelle_platform::xml::Node& element);

// Every `option` child of the metadata blocks, in order.
std::vector<DeclaredOption> collect_declared_options(const horavelle_platform::xml::Document& document);

// The option's value once the saved setting of the same name, if any, is laid
// over it; a saved value of another kind is logged and ignored.
settings::OptionValue apply_saved_settings(const DeclaredOption& option, const settings::SettingsMap& saved);

// The declared options after the saved settings, a later declaration of a name
// replacing an earlier one.
settings::SettingsMap build_options_map(const horavelle_platform::xml::Document& document,
                                        const settings::SettingsMap& saved);

}  // namespace horavelle_core::metadata::parser::detail
