#pragma once
// The settings dialog's window: one row of controls per option of a face, the
// version and notice, OK and Cancel. Enter anywhere in it means OK, Esc Cancel.

#include "config_dialog/dialog_hooks.hpp"
#include "config_dialog/model/layout.hpp"
#include "config_dialog/model/values.hpp"
#include "horavelle_core/settings.hpp"

#include <QDialog>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QColorDialog;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace horavelle_windows::config_dialog {

// The dialog's font: fontconfig resolves this family on every Debian desktop, and
// its metrics keep the fixed control sizes readable.
inline constexpr const char* DIALOG_FONT_FAMILY = "Liberation Sans";
inline constexpr int DIALOG_FONT_PIXEL_SIZE = 12;

class SettingsDialog final : public QDialog {
public:
    struct CheckBoxRow {
        QCheckBox* box;
        std::string key;
    };
    struct ColorRow {
        QLabel* label;
        QLineEdit* input;
        QPushButton* choose;
        QPushButton* reset;
        std::string key;
        horavelle_core::settings::Rgb default_color;
    };
    struct TimeFormatRow {
        QLabel* label;
        QComboBox* combo;
        std::string key;
    };
    struct NumberRow {
        QLabel* label;
        QLineEdit* input;
        std::string key;
        std::int32_t minimum;
        std::int32_t maximum;
    };

    // Builds every control; the window is neither placed nor shown yet.
    explicit SettingsDialog(const model::DialogLayout& layout, DialogHooks hooks = {});

    // Reads the inputs: on success keeps the new settings and ends the dialog;
    // otherwise shows the error box and moves the focus to the failing input.
    void apply_dialog();
    // Ends the dialog without a result (Cancel, Esc, the close box).
    void cancel();

    model::ValuePairs collect_checkbox_values() const;
    model::ValuePairs collect_time_format_values() const;

    // The confirmed settings; none until OK succeeded.
    const std::optional<horavelle_core::settings::SettingsMap>& result() const { return result_; }
    bool finished() const { return finished_; }

    const std::vector<CheckBoxRow>& check_box_rows() const { return check_boxes_; }
    const std::vector<ColorRow>& color_rows() const { return colors_; }
    const std::vector<TimeFormatRow>& time_format_rows() const { return time_formats_; }
    const std::vector<NumberRow>& number_rows() const { return numbers_; }
    QPushButton* ok_button() const { return ok_; }
    QPushButton* cancel_button() const { return cancel_; }
    QLabel* version_label() const { return version_; }
    QLabel* notice_label() const { return notice_; }
    QLabel* no_settings_label() const { return no_settings_; }
    QColorDialog* color_chooser() const { return chooser_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Esc and the close box arrive here.
    void reject() override;

private:
    void build_row(const model::RowLayout& row);
    void choose_color(std::size_t row);
    void reset_color(std::size_t row);
    std::optional<horavelle_core::settings::Rgb> run_color_chooser(horavelle_core::settings::Rgb initial);
    void show_error(const std::string& caption, const std::string& text);
    void finish(std::optional<horavelle_core::settings::SettingsMap> result);

    DialogHooks hooks_;
    std::vector<CheckBoxRow> check_boxes_;
    std::vector<ColorRow> colors_;
    std::vector<TimeFormatRow> time_formats_;
    std::vector<NumberRow> numbers_;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* version_ = nullptr;
    QLabel* notice_ = nullptr;
    QLabel* no_settings_ = nullptr;
    QColorDialog* chooser_ = nullptr;
    // The chooser opens with what it last returned, not with the row's text.
    horavelle_core::settings::Rgb last_chosen_{};
    std::optional<horavelle_core::settings::SettingsMap> result_;
    bool finished_ = false;
};

}  // namespace horavelle_windows::config_dialog
