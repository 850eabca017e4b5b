/*
 * Runs the settings dialog modally from start to finish and returns what the user decided. It
 * first makes sure a QApplication exists, since screens and widgets depend on one, then picks the
 * screen nearest to the layout's initial origin, builds the dialog and centres it in that screen.
 * Failing to start or to find a screen returns an error text before a dialog is built. The
 * application object is declared before the dialog, so one made here is destroyed after it.
 */
#include "config_dialog/show_settings_dialog.hpp"

#include "config_dialog/display_platform.hpp"
#include "config_dialog/model/layout.hpp"
#include "config_dialog/qt_messages.hpp"
#include "config_dialog/settings_dialog.hpp"

#include <QApplication>
#include <QScreen>

#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace horavelle_windows::config_dialog {

namespace {

// The screen nearest to `point`, in Qt's logical coordinates.
QScreen* nearest_screen(QPoint point) {
    QScreen* nearest = nullptr;
    // Starts above every real distance, so the first screen wins at once; with no screens the
    // result stays null.
    long long best = std::numeric_limits<long long>::max();
    for (QScreen* screen : QGuiApplication::screens()) {
        QRect area = screen->geometry();
        // Zero when the point lies within the screen's span. QRect::right() is left + width - 1,
        // so for a screen from 0 with width 1920 a point at x = 2000 gives 2000 - 1919 = 81.
        long long dx = point.x() < area.left() ? area.left() - point.x()
                       : point.x() > area.right() ? point.x() - area.right()
                                                  : 0;
        long long dy = point.y() < area.top() ? area.top() - point.y()
                       : point.y() > area.bottom() ? point.y() - area.bottom()
                                                   : 0;
        // Squared distances order the same as real ones, and the strict comparison keeps the
        // earlier screen on a tie.
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = screen;
        }
    }
    return nearest;
}

// The application that the dialog runs in, made here when the process has none.
class DialogApplication {
public:
    std::expected<void, std::string> start() {
        // Before the application exists: making it is where Qt has most to say.
        route_qt_messages();
        if (QCoreApplication::instance()) {
            // A core or GUI-only application cannot host widgets, and Qt allows just one
            // application object per process.
            if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
                return std::unexpected("the process runs without a user interface");
            }
            return {};
        }
        auto platform = find_display_platform(process_environment());
        if (!platform) return std::unexpected(platform.error());
        // Name the platform that was checked, so Qt cannot pick another one.
        arguments_ = {"horavelle", "-platform", *platform};
        // Pointers are taken only once arguments_ is complete; changing the vector afterwards
        // could leave them dangling.
        for (auto& argument : arguments_) argv_.push_back(argument.data());
        argv_.push_back(nullptr);
        argc_ = static_cast<int>(arguments_.size());
        application_ = std::make_unique<QApplication>(argc_, argv_.data());
        return {};
    }

private:
    // Qt keeps references to these for the application's lifetime.
    std::vector<std::string> arguments_;
    std::vector<char*> argv_;
    int argc_ = 0;
    // Declared last so that it is destroyed first, while the arguments it refers to still exist.
    std::unique_ptr<QApplication> application_;
};

}  // namespace

std::expected<std::optional<horavelle_core::settings::SettingsMap>, std::string> show_settings_dialog(
    std::string_view face_name, std::string_view version, std::string_view notice,
    horavelle_core::settings::OptionTable table, const horavelle_core::settings::SettingsMap& current,
    const DialogHooks& hooks) {
    DialogApplication application;
    if (auto started = application.start(); !started) return std::unexpected(started.error());

    const QPoint initial(model::INITIAL_ORIGIN.x, model::INITIAL_ORIGIN.y);
    QScreen* screen = nearest_screen(initial);
    if (!screen) return std::unexpected("no screen to show the dialog on");

    SettingsDialog dialog(model::lay_out_dialog(face_name, version, notice, table, current), hooks);
    QRect area = screen->availableGeometry();
    model::Point origin =
        model::centred_origin(model::Rect{area.x(), area.y(), area.width(), area.height()}, model::CENTRED_BOX);
    dialog.move(origin.x, origin.y);
    dialog.exec();
    return dialog.result();
}

}  // namespace horavelle_windows::config_dialog
