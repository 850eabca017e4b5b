// The settings-dialog module's entry: the dialog of show_settings_dialog.hpp,
// logging through the program that opened the module.

#include "config_dialog/dialog_module.hpp"
#include "config_dialog/show_settings_dialog.hpp"

#include <memory>

namespace horavelle_windows::config_dialog {

namespace {

namespace log = horavelle_platform::log;

// The module has its own copy of the log facade; this puts the program's sink
// behind it.
class ProgramSink final : public log::Sink {
public:
    explicit ProgramSink(log::Sink& program) : program_(program) {}

    log::Level max_level() const override { return program_.max_level(); }
    bool enabled(log::Level level, std::string_view target) const override { return program_.enabled(level, target); }
    void write(log::Level level, std::string_view target, std::string_view message) override {
        program_.write(level, target, message);
    }

private:
    log::Sink& program_;
};

void use_log(log::Sink* sink) {
    if (sink) log::install(std::make_unique<ProgramSink>(*sink));
}

DialogResult show(std::string_view face_name, std::string_view version, std::string_view notice,
                  horavelle_core::settings::OptionTable table, const horavelle_core::settings::SettingsMap& current) {
    return show_settings_dialog(face_name, version, notice, table, current);
}

constexpr DialogModule module{DIALOG_MODULE_INTERFACE, &use_log, &show};

}  // namespace

}  // namespace horavelle_windows::config_dialog

extern "C" __attribute__((visibility("default"))) const horavelle_windows::config_dialog::DialogModule*
horavelle_settings_dialog_module() {
    return &horavelle_windows::config_dialog::module;
}
