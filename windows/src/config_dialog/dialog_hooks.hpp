#pragma once
// Replacements for the modal windows that the settings dialog opens from its own
// event handlers, so that those handlers can run without a person at the screen.

#include "horavelle_core/settings.hpp"

#include <functional>
#include <optional>
#include <string>

namespace horavelle_windows::config_dialog {

struct DialogHooks {
    // Lets the user pick a colour, starting at `initial`; none when cancelled.
    // Unset: the dialog's own colour chooser.
    std::function<std::optional<horavelle_core::settings::Rgb>(horavelle_core::settings::Rgb initial)> choose_color;
    // Shows an error with an OK button and returns once it is closed.
    // Unset: a message box owned by the dialog.
    std::function<void(const std::string& caption, const std::string& text)> show_error;
};

}  // namespace horavelle_windows::config_dialog
