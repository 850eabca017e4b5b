#include "config_dialog/qt_preferences.hpp"

#include <QSettings>

namespace horavelle_windows::config_dialog {

void keep_qt_preferences_unwritten() {
    // On Linux the native format is the INI one; both are set, in case.
    const QString nowhere = QStringLiteral("/dev/null/horavelle-no-preferences");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
}

}  // namespace horavelle_windows::config_dialog
