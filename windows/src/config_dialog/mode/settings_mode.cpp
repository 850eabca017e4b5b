#include "config_dialog/mode/settings_mode.hpp"

#include "config_dialog/mode/termination_held.hpp"
#include "horavelle_platform/log.hpp"
#include "settings_store/settings_store.hpp"

namespace horavelle_windows::config_dialog {

namespace {
// Start-up's own lines, under the shell's target.
constexpr horavelle_platform::log::Target logger{"horavelle_windows"};
}  // namespace

int run_settings_dialog_mode(const DialogFace& face, const ShowDialog& show,
                             const horavelle_platform::registry::RegistryKey& root) {
    auto stored = settings_store::load_face_settings(face.name, face.options, root);
    auto chosen = show(face, stored);
    if (!chosen) {
        logger.error("Cannot show settings dialog: {}", chosen.error());
        return 1;
    }
    if (!*chosen) return 0;
    // A termination signal during the save ends the process once the save is over.
    const TerminationHeld held;
    if (auto saved = settings_store::save_face_settings(face.name, face.options, **chosen, root); !saved) {
        logger.error("Cannot save settings: {}", saved.error().message());
        return 1;
    }
    return 0;
}

}  // namespace horavelle_windows::config_dialog
