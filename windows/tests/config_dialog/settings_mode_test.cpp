/*
 * Runs the settings mode from stored settings through the dialog and back to disk, and checks its
 * exit status, its log and the stored values. run_settings_dialog_mode() calls in_process(), which
 * blocks while the dialog is open, so a test first arms when_dialog_opens() with the actions of a
 * person and then starts the mode. The fixture gives each test a temporary folder as registry
 * root, and stored() reads it back through the settings store. The last test needs a process
 * without a QApplication and stands outside the fixture.
 */
#include "config_dialog/mode/settings_mode.hpp"

#include "builtin_face/builtin_face.hpp"
#include "config_dialog/settings_dialog.hpp"
#include "config_dialog/show_settings_dialog.hpp"
#include "qt_application.hpp"
#include "settings_store/settings_store.hpp"
#include "support/log_capture.hpp"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

using namespace horavelle_windows::config_dialog;
using horavelle_core::settings::OptionValue;
using horavelle_core::settings::Rgb;
using horavelle_core::settings::SettingsMap;
using horavelle_platform::registry::RegistryKey;
namespace builtin = horavelle_windows::builtin_face;
namespace fs = std::filesystem;

// stored() asks for "Pellax" by a literal of its own, which has to match the name given here.
const DialogFace pellax{builtin::BUILTIN_FACE_NAME, builtin::FACE_VERSION, builtin::FACE_LEGAL_NOTICE,
                        builtin::BUILTIN_FACE_OPTIONS};

// The dialog in this process, as the module shows it in the program's.
DialogResult in_process(const DialogFace& face, const SettingsMap& current) {
    return show_settings_dialog(face.name, face.version, face.notice, face.options, current);
}

// Acts on the settings dialog as a person would, once it is on the screen.
void when_dialog_opens(std::function<void(SettingsDialog&)> act) {
    // On the heap, because this function returns before the dialog exists. It polls every 5 ms,
    // since a single shot could come before the dialog is on the screen.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act)] {
        auto* dialog = dynamic_cast<SettingsDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        // Stopped before acting, so that events handled during `act` cannot start it a second
        // time. deleteLater() is needed because the timer is still emitting the signal that runs
        // this lambda.
        timer->stop();
        timer->deleteLater();
        act(*dialog);
    });
    timer->start();
}

void replace_text(QLineEdit* input, const QString& text) {
    input->selectAll();
    QTest::keyClicks(input, text);
}

class SettingsMode : public ::testing::Test {
protected:
    static void SetUpTestSuite() { horavelle_test::QtApplication::start(); }
    static void TearDownTestSuite() { horavelle_test::QtApplication::stop(); }
    void SetUp() override {
        // mkdtemp() writes the final name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/horavelle-dialog-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        root_ = RegistryKey::current_user(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Loads anew at each call, so it can be asked again after a second run.
    SettingsMap stored() const { return horavelle_windows::settings_store::load_face_settings("Pellax", pellax.options, root_); }

    fs::path folder_;
    // SetUp() replaces this before a test body runs.
    RegistryKey root_ = RegistryKey::current_user("/nonexistent");
};

TEST_F(SettingsMode, ConfirmedValuesAreStoredAndShownNextTime) {
    QString first_size;
    when_dialog_opens([&](SettingsDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Pellax Settings");
        first_size = dialog.number_rows()[0].input->text();
        replace_text(dialog.number_rows()[0].input, "60");
        replace_text(dialog.color_rows()[1].input, "#00FF00");
        // The glass box starts clear; Space checks it, and Return then confirms from the same
        // control.
        QTest::keyClick(dialog.check_box_rows()[1].box, Qt::Key_Space);
        QTest::keyClick(dialog.check_box_rows()[1].box, Qt::Key_Return);
    });
    EXPECT_EQ(run_settings_dialog_mode(pellax, in_process, root_), 0);
    EXPECT_EQ(first_size, "90");

    // The bead colour is present because green differs from its default; the untouched background
    // colour is not.
    SettingsMap expected;
    expected.insert("seconds", OptionValue::boolean(true));
    expected.insert("glass", OptionValue::boolean(true));
    expected.insert("color", OptionValue::color(Rgb{0, 255, 0}));
    expected.insert("size", OptionValue::number(60));
    EXPECT_EQ(stored(), expected);

    // The second run shows what the first one stored; clearing the colour resets it.
    std::string shown;
    when_dialog_opens([&](SettingsDialog& dialog) {
        // The colour was typed as "#00FF00" and comes back in lower case, because its value is
        // stored and the text is made anew.
        shown = (dialog.number_rows()[0].input->text() + " " + dialog.color_rows()[1].input->text() + " " +
                 (dialog.check_box_rows()[1].box->isChecked() ? "glass" : "clear"))
                    .toStdString();
        dialog.color_rows()[1].input->clear();
        QTest::mouseClick(dialog.ok_button(), Qt::LeftButton);
    });
    EXPECT_EQ(run_settings_dialog_mode(pellax, in_process, root_), 0);
    EXPECT_EQ(shown, "60 #00ff00 glass");
    EXPECT_FALSE(stored().get("color"));
    // The size was not edited this time but is confirmed again as shown, so it stays.
    EXPECT_EQ(stored().number("size"), 60);
}

TEST_F(SettingsMode, CancelOrCloseStoresNothing) {
    const std::function<void(SettingsDialog&)> endings[] = {
        [](SettingsDialog& d) { QTest::mouseClick(d.cancel_button(), Qt::LeftButton); },
        [](SettingsDialog& d) { QTest::keyClick(d.number_rows()[0].input, Qt::Key_Escape); },
        [](SettingsDialog& d) { d.close(); },
    };
    for (const auto& end : endings) {
        when_dialog_opens([&](SettingsDialog& dialog) {
            // A valid value that differs from the default, so a save by mistake would leave
            // something in the folder.
            replace_text(dialog.number_rows()[0].input, "55");
            end(dialog);
        });
        horavelle_test::LogCapture log;
        EXPECT_EQ(run_settings_dialog_mode(pellax, in_process, root_), 0);
        // Cancelling is a normal end: status 0 and not a word in the log.
        EXPECT_TRUE(log.texts().empty());
        EXPECT_TRUE(fs::is_empty(folder_));
    }
}

TEST_F(SettingsMode, FailedSaveIsLoggedAndGivesStatusOne) {
    // A regular file where a folder is needed: nothing can be created below it, whatever rights
    // the user running the test has.
    std::ofstream(folder_ / "blocked") << "x";
    const RegistryKey blocked = RegistryKey::current_user(folder_ / "blocked" / "h");
    when_dialog_opens([](SettingsDialog& dialog) { QTest::mouseClick(dialog.ok_button(), Qt::LeftButton); });
    horavelle_test::LogCapture log;
    EXPECT_EQ(run_settings_dialog_mode(pellax, in_process, blocked), 1);
    auto messages = log.messages();
    // Ends the test here if the count is wrong, before the first element is used.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].level, horavelle_platform::log::Level::Error);
    EXPECT_EQ(messages[0].target, "horavelle_windows");
    EXPECT_TRUE(messages[0].message.starts_with("Cannot save settings: ")) << messages[0].message;
}

// Without a display Qt would end the process; the mode must report it instead.
// Runs in a fresh process, where no QApplication exists yet.
TEST(SettingsModeWithoutDisplay, ReportsAndGivesStatusOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style starts the test program again for this block, so its changes to the
    // environment stay in the child. The platform is set with overwriting, because "offscreen" may
    // be inherited from an earlier suite. Only the exit status and stderr reach the parent, hence
    // the captured log is printed, and the pattern's ^ and $ admit that one line alone.
    EXPECT_EXIT(
        {
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            horavelle_test::LogCapture log;
            int status = run_settings_dialog_mode(pellax, in_process, RegistryKey::current_user("/nonexistent/horavelle"));
            for (const auto& text : log.texts()) std::cerr << text << "\n";
            std::exit(status);
        },
        ::testing::ExitedWithCode(1), "^Cannot show settings dialog: no X display: DISPLAY is not set\n$");
}

}  // namespace
