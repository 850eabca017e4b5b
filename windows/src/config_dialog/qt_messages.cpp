/*
 * Sends Qt's messages to the program's log. Once route_qt_messages has installed the handler, each
 * message gets its level and target from the two mapping functions, and its text is converted only
 * if the log accepts that pair.
 */
#include "config_dialog/qt_messages.hpp"

#include <QMessageLogContext>
#include <QString>

namespace horavelle_windows::config_dialog {

namespace {

namespace log = horavelle_platform::log;

void write_qt_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const log::Level level = qt_log_level(type);
    // A string_view must not be built from a null pointer, so a missing category is replaced by
    // Qt's default name.
    const std::string target = qt_log_target(context.category != nullptr ? context.category : "default");
    if (log::enabled(level, target)) log::write(level, target, text.toStdString());
}

}  // namespace

std::string qt_log_target(std::string_view category) {
    if (category.empty() || category == "default") return "qt";
    return "qt::" + std::string(category);
}

log::Level qt_log_level(QtMsgType type) {
    switch (type) {
        case QtDebugMsg: return log::Level::Debug;
        case QtInfoMsg: return log::Level::Info;
        case QtWarningMsg: return log::Level::Warn;
        case QtCriticalMsg:
        case QtFatalMsg: return log::Level::Error;
    }
    return log::Level::Error;
}

void route_qt_messages() { qInstallMessageHandler(&write_qt_message); }

}  // namespace horavelle_windows::config_dialog
