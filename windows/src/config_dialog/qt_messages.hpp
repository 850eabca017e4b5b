#pragma once
// Qt's own messages, through our log.
//
// Qt writes its warnings to the standard error stream on its own ("QStandardPaths:
// XDG_RUNTIME_DIR not set, ..." on every start without that variable). Routed,
// they go to the log under "qt" (Qt's default category) or "qt::<category>"
// (such as "qt::qt.qpa.xcb") at their own levels, critical and fatal as error;
// with no filter set they are not written.

#include "horavelle_platform/log.hpp"

#include <QtGlobal>

#include <string>
#include <string_view>

namespace horavelle_windows::config_dialog {

// Installs the handler for the whole process; the same handler again is harmless.
void route_qt_messages();

std::string qt_log_target(std::string_view category);
horavelle_platform::log::Level qt_log_level(QtMsgType type);

}  // namespace horavelle_windows::config_dialog
