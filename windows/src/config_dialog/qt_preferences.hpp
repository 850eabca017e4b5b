#pragma once
// Keeping Qt's own preferences out of the user's configuration folder.
//
// Qt's colour chooser keeps its custom colours in the user's Qt preferences
// ($XDG_CONFIG_HOME/QtProject.conf), reads them on first use and writes them back
// when a chooser is destroyed after they were set, which the dialog does (all
// sixteen black at every start). The dialog writes nothing outside the
// program's own folder and starts the chooser the same way every time, so Qt's
// user preferences are pointed at a place that cannot exist (below /dev/null):
// reading finds nothing, and writing fails without a trace.

namespace horavelle_windows::config_dialog {

// For the whole process; harmless to repeat.
void keep_qt_preferences_unwritten();

}  // namespace horavelle_windows::config_dialog
