/*
 * Drives a real SettingsDialog with synthetic clicks and key presses, then checks its controls and
 * its outcome. The fixture's open() lays out an option table and passes hooks in place of the
 * modal colour chooser and error box; the hooks record their calls in members that the tests read
 * afterwards. The outcome has three forms: finished with a result means confirmed, finished
 * without one means cancelled, and not finished means the dialog is still open. The last test
 * passes no hooks and answers the real modal windows from timers.
 */
#include "config_dialog/settings_dialog.hpp"
#include "model/face_table.hpp"

#include "config_dialog/model/layout.hpp"
#include "qt_application.hpp"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>

namespace {

using namespace horavelle_windows::config_dialog;
using horavelle_core::settings::HourFormat;
using horavelle_core::settings::OptionSpec;
using horavelle_core::settings::OptionValue;
using horavelle_core::settings::Rgb;
using horavelle_core::settings::SettingsMap;

using horavelle_dialog_test::face_table;

// The time format stands first, so its combo box gets the focus when the dialog opens.
const std::array<OptionSpec, 2> hours_table{{
    {"hours", "Hours", OptionValue::time_format(HourFormat::Auto)},
    {"size", "Size", OptionValue::number(5), 1, 9},
}};

// The last two numbers of this QRect constructor are width and height, not the bottom right
// corner.
QRect rect_of(const model::Rect& r) { return {r.x, r.y, r.width, r.height}; }

// GoogleTest builds a new fixture object for each test, so queued answers and recorded calls do
// not carry over from one test to the next.
class SettingsDialogTest : public ::testing::Test {
protected:
    // Widgets need a QApplication, and a process can hold just one at a time, so it is made once
    // for the whole suite. It is stopped after the last test, when the dialogs, which are locals
    // of the test bodies, are gone.
    static void SetUpTestSuite() { horavelle_test::QtApplication::start(); }
    static void TearDownTestSuite() { horavelle_test::QtApplication::stop(); }

    // A dialog whose colour chooser answers from `chooser_answers` and whose
    // error box only records what it would show.
    std::unique_ptr<SettingsDialog> open(horavelle_core::settings::OptionTable table, const SettingsMap& current = {}) {
        // The hooks capture the fixture by pointer, so a dialog must not outlive it. Dialogs held
        // in a test body meet this, since the body ends before the fixture is destroyed.
        DialogHooks hooks;
        hooks.choose_color = [this](Rgb initial) {
            chooser_starts.push_back(initial);
            // An empty queue and a queued nullopt both answer like a cancelled chooser. The start
            // colour is recorded in either case.
            std::optional<Rgb> answer;
            if (!chooser_answers.empty()) {
                answer = chooser_answers.front();
                chooser_answers.pop_front();
            }
            return answer;
        };
        hooks.show_error = [this](const std::string& caption, const std::string& text) {
            // Caption and text are joined so that one string comparison covers both.
            errors.push_back(caption + " | " + text);
        };
        auto dialog = std::make_unique<SettingsDialog>(
            model::lay_out_dialog("Pellax", "2.6.0-5", "Notice", table, current), std::move(hooks));
        // show() starts no modal loop: the call returns at once, and the test sends the events
        // itself.
        dialog->show();
        return dialog;
    }

    // The first key replaces the selected text, as when a person types over it. With an empty text
    // no key is sent and the old text stays, so use clear() for that.
    static void replace_text(QLineEdit* input, const QString& text) {
        input->selectAll();
        QTest::keyClicks(input, text);
    }

    // Taken from the front, one for each time the chooser opens.
    std::deque<std::optional<Rgb>> chooser_answers;
    std::vector<Rgb> chooser_starts;
    std::vector<std::string> errors;
};

TEST_F(SettingsDialogTest, ControlsSitWhereTheLayoutPutsThem) {
    auto dialog = open(face_table);
    // Repeats the arguments that open() uses; if they differed, the rectangles below would come
    // from another layout.
    auto layout = model::lay_out_dialog("Pellax", "2.6.0-5", "Notice", face_table, {});
    EXPECT_EQ(dialog->windowTitle(), "Pellax Settings");
    // The margin is 24 on each side: 24 + 332 + 24 = 380 across, and the notice label ends at 258
    // + 15 = 273, plus 24 gives 297.
    EXPECT_EQ(dialog->size(), QSize(380, 297));
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());  // not resizable
    EXPECT_FALSE(dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    ASSERT_EQ(dialog->color_rows().size(), 2u);
    const auto& background = dialog->color_rows()[0];
    // layout.rows mixes the kinds of row in table order, while color_rows() holds colours alone.
    // The indexes agree for this first row but not for the bead colour, as a check box comes
    // between them. std::get throws if the row is of another kind.
    const auto& background_layout = std::get<model::ColorRowLayout>(layout.rows[0]);
    EXPECT_EQ(background.label->text(), "Background color:");
    EXPECT_EQ(background.label->geometry(), rect_of(background_layout.label_rect));
    EXPECT_EQ(background.input->geometry(), rect_of(background_layout.input));
    EXPECT_EQ(background.input->text(), "#000000");
    EXPECT_EQ(background.choose->text(), "Choose...");
    EXPECT_EQ(background.choose->geometry(), rect_of(background_layout.choose));
    EXPECT_EQ(background.reset->text(), "Default");
    EXPECT_EQ(background.reset->geometry(), rect_of(background_layout.reset));
    EXPECT_EQ(dialog->color_rows()[1].input->text(), "#ff0000");

    ASSERT_EQ(dialog->check_box_rows().size(), 2u);
    EXPECT_EQ(dialog->check_box_rows()[0].box->text(), "Seconds");
    EXPECT_EQ(dialog->check_box_rows()[0].box->geometry(), QRect(24, 73, 332, 17));
    EXPECT_TRUE(dialog->check_box_rows()[0].box->isChecked());
    EXPECT_FALSE(dialog->check_box_rows()[1].box->isChecked());

    ASSERT_EQ(dialog->number_rows().size(), 1u);
    EXPECT_EQ(dialog->number_rows()[0].label->text(), "Size, % (50 to 100):");
    EXPECT_EQ(dialog->number_rows()[0].input->geometry(), QRect(24, 189, 100, 23));
    EXPECT_EQ(dialog->number_rows()[0].input->text(), "90");

    EXPECT_EQ(dialog->version_label()->text(), "Version 2.6.0-5");
    EXPECT_EQ(dialog->version_label()->geometry(), QRect(24, 243, 168, 15));
    EXPECT_EQ(dialog->notice_label()->text(), "Notice");
    EXPECT_EQ(dialog->notice_label()->geometry(), QRect(24, 258, 168, 15));
    EXPECT_EQ(dialog->notice_label()->toolTip(), "Notice");
    EXPECT_EQ(dialog->ok_button()->text(), "OK");
    EXPECT_EQ(dialog->ok_button()->geometry(), QRect(199, 243, 75, 23));
    EXPECT_EQ(dialog->cancel_button()->text(), "Cancel");
    EXPECT_EQ(dialog->cancel_button()->geometry(), QRect(281, 243, 75, 23));
    // The note exists only when there are no options, so the pointer has to be tested before use.
    EXPECT_EQ(dialog->no_settings_label(), nullptr);

    // The check box row comes second, yet holds the focus.
    EXPECT_EQ(dialog->focusWidget(), dialog->check_box_rows()[0].box);
    EXPECT_EQ(dialog->font().pixelSize(), 12);
    // QFontInfo reports the font that Qt really found, so this fails if another family was
    // substituted for the requested one.
    EXPECT_EQ(QFontInfo(dialog->font()).family(), DIALOG_FONT_FAMILY);
    // As a child of the dialog the chooser is deleted together with it.
    EXPECT_EQ(dialog->color_chooser()->parent(), dialog.get());
}

TEST_F(SettingsDialogTest, TimeFormatRowOffersThreeChoices) {
    SettingsMap current;
    current.insert("hours", OptionValue::time_format(HourFormat::Hours24));
    auto dialog = open(hours_table, current);
    ASSERT_EQ(dialog->time_format_rows().size(), 1u);
    QComboBox* combo = dialog->time_format_rows()[0].combo;
    EXPECT_FALSE(combo->isEditable());
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), "As in the system");
    EXPECT_EQ(combo->itemText(1), "12-hour");
    EXPECT_EQ(combo->itemText(2), "24-hour");
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_EQ(combo->geometry(), QRect(24, 43, 160, 23));
    EXPECT_EQ(dialog->focusWidget(), combo);

    // Moves from index 2 to index 1, from 24-hour to 12-hour. The collector reads the live
    // control, so the dialog need not be confirmed first.
    QTest::keyClick(combo, Qt::Key_Up);
    EXPECT_EQ(dialog->collect_time_format_values(),
              (model::ValuePairs{{"hours", OptionValue::time_format(HourFormat::Hours12)}}));
}

TEST_F(SettingsDialogTest, EmptyTableShowsANoteAndFocusesOk) {
    auto dialog = open({});
    ASSERT_NE(dialog->no_settings_label(), nullptr);
    EXPECT_EQ(dialog->no_settings_label()->text(), "This clock has no settings.");
    EXPECT_EQ(dialog->no_settings_label()->geometry(), QRect(24, 24, 332, 15));
    // Version and notice labels start level with the buttons here too: 70 + 15 + 15 + 24 gives the
    // height of 124.
    EXPECT_EQ(dialog->ok_button()->geometry(), QRect(199, 70, 75, 23));
    EXPECT_EQ(dialog->size(), QSize(380, 124));
    EXPECT_EQ(dialog->focusWidget(), dialog->ok_button());
    QTest::keyClick(dialog->ok_button(), Qt::Key_Return);
    // Confirming an empty dialog gives a result that holds an empty map, which differs from the
    // missing result of a cancelled one.
    ASSERT_TRUE(dialog->result());
    EXPECT_TRUE(dialog->result()->empty());
}

TEST_F(SettingsDialogTest, OkWithoutChangesLeavesDefaultColoursOut) {
    auto dialog = open(face_table);
    QTest::mouseClick(dialog->ok_button(), Qt::LeftButton);
    ASSERT_TRUE(dialog->finished());
    ASSERT_TRUE(dialog->result());
    // The maps are compared whole, so a colour key that slipped in would fail the test.
    SettingsMap expected;
    expected.insert("seconds", OptionValue::boolean(true));
    expected.insert("glass", OptionValue::boolean(false));
    expected.insert("size", OptionValue::number(90));
    EXPECT_EQ(*dialog->result(), expected);
}

TEST_F(SettingsDialogTest, TypedValuesAreReadOnEnter) {
    auto dialog = open(face_table);
    // Space toggles the box, which starts checked, so "seconds" becomes false.
    QTest::keyClick(dialog->check_box_rows()[0].box, Qt::Key_Space);
    replace_text(dialog->color_rows()[0].input, " #00FF00 ");
    replace_text(dialog->number_rows()[0].input, "+75");
    QTest::keyClick(dialog->number_rows()[0].input, Qt::Key_Return);
    ASSERT_TRUE(dialog->result());
    EXPECT_EQ(dialog->result()->boolean("seconds"), false);
    EXPECT_EQ(dialog->result()->color("backgroundcolor"), (Rgb{0, 255, 0}));
    EXPECT_EQ(dialog->result()->number("size"), 75);
    // The bead colour still shows its default and is therefore absent.
    EXPECT_FALSE(dialog->result()->get("color"));
}

// Enter confirms and Esc cancels whichever control has the keyboard.
TEST_F(SettingsDialogTest, EnterAndEscReachTheDialogFromEveryControl) {
    using Pick = std::function<QWidget*(const SettingsDialog&)>;
    // The controls are given as functions, not pointers, because the loop opens a new dialog for
    // each key and a widget of the previous one would be gone.
    const std::pair<const char*, Pick> controls[] = {
        {"check box", [](const SettingsDialog& d) { return d.check_box_rows()[0].box; }},
        {"colour input", [](const SettingsDialog& d) { return d.color_rows()[0].input; }},
        {"choose button", [](const SettingsDialog& d) { return d.color_rows()[0].choose; }},
        {"default button", [](const SettingsDialog& d) { return d.color_rows()[1].reset; }},
        {"number input", [](const SettingsDialog& d) { return d.number_rows()[0].input; }},
        {"ok", [](const SettingsDialog& d) { return d.ok_button(); }},
        {"cancel", [](const SettingsDialog& d) { return d.cancel_button(); }},
    };
    for (const auto& [name, pick] : controls) {
        SCOPED_TRACE(name);
        // Key_Return is the main key, Key_Enter the one on the number pad.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            auto dialog = open(face_table);
            QTest::keyClick(pick(*dialog), key);
            EXPECT_TRUE(dialog->finished());
            // This holds for the Cancel button as well: Enter there confirms the dialog instead of
            // pressing the button. Space or a click is what presses it.
            EXPECT_TRUE(dialog->result());
            EXPECT_FALSE(dialog->isVisible());
        }
        auto dialog = open(face_table);
        QTest::keyClick(pick(*dialog), Qt::Key_Escape);
        EXPECT_TRUE(dialog->finished());
        EXPECT_FALSE(dialog->result());
    }
    EXPECT_TRUE(chooser_starts.empty());  // Enter on "Choose..." did not open the chooser

    auto dialog = open(hours_table);
    QTest::keyClick(dialog->time_format_rows()[0].combo, Qt::Key_Return);
    EXPECT_TRUE(dialog->result());
    // open() runs before the assignment deletes the confirmed dialog, so both exist for a moment.
    dialog = open(hours_table);
    QTest::keyClick(dialog->time_format_rows()[0].combo, Qt::Key_Escape);
    EXPECT_TRUE(dialog->finished());
    EXPECT_FALSE(dialog->result());
}

TEST_F(SettingsDialogTest, CancelAndCloseEndWithoutResult) {
    auto dialog = open(face_table);
    // 60 is a valid size, so the missing result below comes from cancelling and not from a
    // rejected input.
    replace_text(dialog->number_rows()[0].input, "60");
    QTest::mouseClick(dialog->cancel_button(), Qt::LeftButton);
    EXPECT_TRUE(dialog->finished());
    EXPECT_FALSE(dialog->result());

    dialog = open(face_table);
    // Closing the window counts as cancelling.
    EXPECT_TRUE(dialog->close());
    EXPECT_TRUE(dialog->finished());
    EXPECT_FALSE(dialog->result());
}

TEST_F(SettingsDialogTest, DefaultPutsTheDefaultColourBack) {
    auto dialog = open(face_table);
    // Refers to a row inside the dialog and is valid only as long as the dialog lives.
    const auto& bead = dialog->color_rows()[1];
    replace_text(bead.input, "#00ff00");
    QTest::mouseClick(bead.reset, Qt::LeftButton);
    EXPECT_EQ(bead.input->text(), "#ff0000");
    EXPECT_FALSE(dialog->finished());
    QTest::mouseClick(dialog->ok_button(), Qt::LeftButton);
    ASSERT_TRUE(dialog->result());
    // The button put the default's text back, so the colour is left out as if it had never been
    // edited.
    EXPECT_FALSE(dialog->result()->get("color"));
}

// The chooser starts with what it returned last, not with the row's text.
TEST_F(SettingsDialogTest, ChooserRemembersItsLastAnswer) {
    auto dialog = open(face_table);
    const auto& background = dialog->color_rows()[0];
    const auto& bead = dialog->color_rows()[1];
    // One answer for each click below: a colour, a cancel, another colour.
    chooser_answers = {Rgb{0xAB, 0xCD, 0xEF}, std::nullopt, Rgb{1, 2, 3}};

    QTest::mouseClick(background.choose, Qt::LeftButton);
    EXPECT_EQ(background.input->text(), "#abcdef");
    QTest::mouseClick(bead.choose, Qt::LeftButton);  // cancelled: nothing changes
    EXPECT_EQ(bead.input->text(), "#ff0000");
    QTest::mouseClick(bead.choose, Qt::LeftButton);
    // Each component is written with two digits, so 1, 2, 3 becomes 010203.
    EXPECT_EQ(bead.input->text(), "#010203");

    // The second opening starts with the colour chosen for the other row, and the third starts
    // with it again because the cancel in between did not change the memory. The bead's own
    // #ff0000 is never a start colour.
    EXPECT_EQ(chooser_starts, (std::vector<Rgb>{{0, 0, 0}, {0xAB, 0xCD, 0xEF}, {0xAB, 0xCD, 0xEF}}));
    EXPECT_FALSE(dialog->finished());
}

// Only the first bad input is reported, colours before numbers; the focus goes
// to it and the dialog stays open with what was typed.
TEST_F(SettingsDialogTest, ErrorBoxNamesTheFirstBadInputAndFocusesIt) {
    auto dialog = open(face_table);
    QLineEdit* background = dialog->color_rows()[0].input;
    QLineEdit* size = dialog->number_rows()[0].input;
    replace_text(background, "red");
    replace_text(size, "49");
    // Puts the focus away from both bad inputs, so that finding it on the first one afterwards
    // proves the dialog moved it.
    dialog->ok_button()->setFocus();

    QTest::keyClick(dialog->ok_button(), Qt::Key_Return);
    EXPECT_EQ(errors, (std::vector<std::string>{"Background color: | Enter the color as #rrggbb, for example #202020."}));
    EXPECT_FALSE(dialog->finished());
    EXPECT_EQ(dialog->focusWidget(), background);
    EXPECT_EQ(background->text(), "red");

    // With the colour corrected, the next confirmation gets as far as the size, which has been
    // wrong all along.
    replace_text(background, "#202020");
    QTest::keyClick(background, Qt::Key_Return);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1], "Size, % (50 to 100): | Enter a whole number from 50 to 100.");
    EXPECT_FALSE(dialog->finished());
    EXPECT_EQ(dialog->focusWidget(), size);
    EXPECT_EQ(size->text(), "49");

    // 50 is the lower bound and is accepted, so no third error is recorded.
    replace_text(size, "50");
    QTest::keyClick(size, Qt::Key_Return);
    EXPECT_EQ(errors.size(), 2u);
    ASSERT_TRUE(dialog->result());
    EXPECT_EQ(dialog->result()->color("backgroundcolor"), (Rgb{0x20, 0x20, 0x20}));
    EXPECT_EQ(dialog->result()->number("size"), 50);
}

TEST_F(SettingsDialogTest, IndeterminateBoxCountsAsClear) {
    auto dialog = open(face_table);
    QCheckBox* seconds = dialog->check_box_rows()[0].box;
    seconds->setTristate(true);
    // QCheckBox::isChecked() is true for a partly checked box as well, so the collector must look
    // at checkState() to get false here.
    seconds->setCheckState(Qt::PartiallyChecked);
    EXPECT_EQ(dialog->collect_checkbox_values(),
              (model::ValuePairs{{"seconds", OptionValue::boolean(false)}, {"glass", OptionValue::boolean(false)}}));
}

TEST_F(SettingsDialogTest, LabelsAreShownAsWritten) {
    const OptionSpec table[] = {{"a", "<b>Bold</b> & more", OptionValue::boolean(true)},
                                {"b", "<i>Tint</i>", OptionValue::color(Rgb{})}};
    auto dialog = open(table);
    EXPECT_EQ(dialog->check_box_rows()[0].box->text(), "<b>Bold</b> && more");  // '&&' draws one '&'
    // Under QLabel's default AutoText the tags would be taken as markup and the text drawn in
    // italics. The colon is not in the table: it is added for a colour row, while the check box
    // gets none.
    EXPECT_EQ(dialog->color_rows()[0].label->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog->color_rows()[0].label->text(), "<i>Tint</i>:");
}

// Without hooks the dialog uses its own chooser and Qt's message box; each is
// answered from a timer while it runs modally.
TEST_F(SettingsDialogTest, OwnChooserAndMessageBox) {
    // Qt's own preferences file, where its chooser would keep the custom colours.
    const auto qt_preferences = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "QtProject.conf";
    // A file left by an earlier run would make the last check fail.
    std::filesystem::remove(qt_preferences);
    auto dialog = std::make_unique<SettingsDialog>(model::lay_out_dialog("Pellax", "1", "", face_table, {}));
    dialog->show();
    const auto& background = dialog->color_rows()[0];
    QColorDialog* chooser = dialog->color_chooser();
    // customColor() is static: the slots belong to the application and not to this one chooser.
    for (int i = 0; i < QColorDialog::customCount(); ++i) EXPECT_EQ(QColorDialog::customColor(i), QColor(Qt::black));

    std::vector<QColor> starts;
    // Call this before the click. The click blocks in the chooser's own event loop, and that loop
    // is what fires the timer. `accept` is captured by value because the lambda runs after this
    // helper has returned; the references are to locals of the test, which are still alive then.
    auto answer_chooser = [&](bool accept) {
        QTimer::singleShot(0, [&, accept] {
            starts.push_back(chooser->currentColor());
            EXPECT_TRUE(chooser->isModal());
            chooser->setCurrentColor(QColor(0x12, 0x34, 0x56));
            accept ? chooser->accept() : chooser->reject();
        });
    };
    answer_chooser(true);
    QTest::mouseClick(background.choose, Qt::LeftButton);
    EXPECT_EQ(background.input->text(), "#123456");
    // White differs from the chooser's colour, so a rejected chooser that wrote to the row anyway
    // would be noticed.
    background.input->setText("#ffffff");
    answer_chooser(false);
    QTest::mouseClick(background.choose, Qt::LeftButton);
    EXPECT_EQ(background.input->text(), "#ffffff");
    // The second start is the colour accepted before, not the white that the row shows by then.
    EXPECT_EQ(starts, (std::vector<QColor>{QColor(Qt::black), QColor(0x12, 0x34, 0x56)}));

    QString shown;
    dialog->number_rows()[0].input->setText("7.5");
    QTimer::singleShot(0, [&] {
        // The cast gives null when the active modal window is of another type. The ASSERT then
        // leaves this lambda only, not the test.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->parentWidget(), dialog.get());
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        shown = box->windowTitle() + " | " + box->text();
        box->accept();
    });
    // Returns once the timer has accepted the box, so `shown` is filled by the next line.
    QTest::mouseClick(dialog->ok_button(), Qt::LeftButton);
    EXPECT_EQ(shown, "Size, % (50 to 100): | Enter a whole number from 50 to 100.");
    EXPECT_FALSE(dialog->finished());

    // Deleted before the check, so that it also covers what the chooser might write while being
    // destroyed.
    dialog.reset();
    EXPECT_FALSE(std::filesystem::exists(qt_preferences));
}

}  // namespace
