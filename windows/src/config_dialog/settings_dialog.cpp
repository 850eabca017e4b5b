/*
 * Builds the settings window from a finished layout and turns what the user enters into a settings
 * map. The constructor creates the controls and records them in one list per kind; button clicks
 * and error reports later find their row by its index in such a list. OK and Enter lead to
 * apply_dialog, which passes the inputs to the model and either finishes with a map or reports the
 * first bad input. Cancel, Esc and the close box finish without a new one. The controls are Qt
 * children of the dialog, which deletes them, so the row structs hold plain pointers.
 */
#include "config_dialog/settings_dialog.hpp"

#include "config_dialog/model/texts.hpp"
#include "config_dialog/qt_preferences.hpp"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace horavelle_windows::config_dialog {

namespace {

using horavelle_core::settings::Rgb;
using horavelle_core::settings::SettingsMap;

// The size is passed along because a string_view need not end in a zero byte.
QString qt_text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::string std_text(const QString& text) { return text.toStdString(); }

void place(QWidget* widget, const model::Rect& rect) { widget->setGeometry(rect.x, rect.y, rect.width, rect.height); }

// Labels come from option tables: shown as they are written, never as markup.
QLabel* make_label(QWidget* parent, std::string_view text, const model::Rect& rect) {
    auto* label = new QLabel(qt_text(text), parent);
    label->setTextFormat(Qt::PlainText);
    place(label, rect);
    return label;
}

// Enter belongs to the dialog as a whole, so no button takes it for itself.
QPushButton* make_button(QWidget* parent, std::string_view text, const model::Rect& rect) {
    auto* button = new QPushButton(qt_text(text), parent);
    button->setAutoDefault(false);
    place(button, rect);
    return button;
}

QLineEdit* make_input(QWidget* parent, std::string_view text, const model::Rect& rect) {
    auto* input = new QLineEdit(qt_text(text), parent);
    place(input, rect);
    return input;
}

// A button text shows '&' itself rather than marking a shortcut letter.
QString literal_ampersands(QString text) { return text.replace(QLatin1Char('&'), QLatin1String("&&")); }

QColor qt_color(Rgb color) { return QColor(color.r, color.g, color.b); }

model::CheckState check_state(const QCheckBox& box) {
    switch (box.checkState()) {
        case Qt::Checked: return model::CheckState::Checked;
        case Qt::PartiallyChecked: return model::CheckState::Indeterminate;
        case Qt::Unchecked: break;
    }
    return model::CheckState::Unchecked;
}

QFont dialog_font() {
    QFont font(QString::fromLatin1(DIALOG_FONT_FAMILY));
    // Pixels rather than points, so that the text keeps its proportion to the layout's pixel
    // rectangles whatever the screen's DPI.
    font.setPixelSize(DIALOG_FONT_PIXEL_SIZE);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

}  // namespace

SettingsDialog::SettingsDialog(const model::DialogLayout& layout, DialogHooks hooks) : hooks_(std::move(hooks)) {
    // A caption with the close box only: no minimise or maximise, and no resizing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(qt_text(layout.title));
    setFont(dialog_font());
    setFixedSize(layout.client.width, layout.client.height);

    // Rows are created before the footer, and Qt's default Tab order follows creation, so Tab goes
    // through the rows first, then OK and Cancel.
    for (const auto& row : layout.rows) build_row(row);
    if (layout.no_settings) no_settings_ = make_label(this, layout.no_settings->text, layout.no_settings->rect);

    version_ = make_label(this, layout.footer.version.text, layout.footer.version.rect);
    notice_ = make_label(this, layout.footer.notice.text, layout.footer.notice.rect);
    // The notice's box is narrow; the whole line stays readable on hover.
    notice_->setToolTip(notice_->text());
    ok_ = make_button(this, model::OK_TEXT, layout.footer.ok);
    ok_->setDefault(true);
    cancel_ = make_button(this, model::CANCEL_TEXT, layout.footer.cancel);
    connect(ok_, &QPushButton::clicked, this, [this] { apply_dialog(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });

    // Must run before the first use of QColorDialog, which reads the user's Qt preferences at that
    // point.
    keep_qt_preferences_unwritten();
    chooser_ = new QColorDialog(this);
    for (int i = 0; i < QColorDialog::customCount(); ++i) {
        // The custom colours start black, whatever Qt holds.
        if (QColorDialog::customColor(i) != QColor(Qt::black)) QColorDialog::setCustomColor(i, QColor(Qt::black));
    }
    chooser_->setCurrentColor(qt_color(last_chosen_));

    // front() on an empty list is undefined, so the layout may name a kind only if it has a row of
    // that kind. This also needs the rows to be built already.
    switch (layout.focus) {
        case model::InitialFocus::FirstCheckBox: check_boxes_.front().box->setFocus(); break;
        case model::InitialFocus::FirstChooseButton: colors_.front().choose->setFocus(); break;
        case model::InitialFocus::FirstTimeFormat: time_formats_.front().combo->setFocus(); break;
        case model::InitialFocus::FirstNumberInput: numbers_.front().input->setFocus(); break;
        case model::InitialFocus::OkButton: ok_->setFocus(); break;
    }
}

// Each branch appends to the list of its own kind, so a list keeps the layout's order within that
// kind. The model's error index and the colour buttons' captured index both depend on this; do not
// sort or remove rows later.
void SettingsDialog::build_row(const model::RowLayout& row) {
    if (const auto* r = std::get_if<model::CheckBoxRowLayout>(&row)) {
        // "R&D" is passed as "R&&D", which Qt draws as "R&D".
        auto* box = new QCheckBox(literal_ampersands(qt_text(r->text)), this);
        place(box, r->box);
        box->setChecked(r->checked);
        check_boxes_.push_back({box, r->key});
    } else if (const auto* r = std::get_if<model::ColorRowLayout>(&row)) {
        // Taken before the row is added, so it is the place the row is about to get: 0 for the
        // first colour row. The handlers capture the index because a reference into the vector
        // would dangle once it grows.
        std::size_t index = colors_.size();
        ColorRow color{make_label(this, r->label, r->label_rect), make_input(this, r->text, r->input),
                       make_button(this, model::CHOOSE_TEXT, r->choose), make_button(this, model::DEFAULT_TEXT, r->reset),
                       r->key, r->default_color};
        connect(color.choose, &QPushButton::clicked, this, [this, index] { choose_color(index); });
        connect(color.reset, &QPushButton::clicked, this, [this, index] { reset_color(index); });
        colors_.push_back(std::move(color));
    } else if (const auto* r = std::get_if<model::TimeFormatRowLayout>(&row)) {
        auto* label = make_label(this, r->label, r->label_rect);
        auto* combo = new QComboBox(this);  // not editable: choose only
        for (std::string_view item : model::TIME_FORMAT_ITEMS) combo->addItem(qt_text(item));
        combo->setCurrentIndex(r->selected);
        place(combo, r->combo);
        time_formats_.push_back({label, combo, r->key});
    } else if (const auto* r = std::get_if<model::NumberRowLayout>(&row)) {
        numbers_.push_back({make_label(this, r->label, r->label_rect), make_input(this, r->text, r->input), r->key,
                            r->minimum, r->maximum});
    }
}

// The inputs hold views of the keys in check_boxes_, which outlive the call; the returned pairs
// have their own copies.
model::ValuePairs SettingsDialog::collect_checkbox_values() const {
    std::vector<model::CheckBoxInput> rows;
    for (const auto& row : check_boxes_) rows.push_back({row.key, check_state(*row.box)});
    return model::collect_checkbox_values(rows);
}

model::ValuePairs SettingsDialog::collect_time_format_values() const {
    std::vector<model::TimeFormatInput> rows;
    for (const auto& row : time_formats_) {
        int index = row.combo->currentIndex();
        // Qt reports -1 when nothing is selected; the model expects an empty optional for that.
        rows.push_back({row.key, index < 0 ? std::nullopt : std::optional<int>(index)});
    }
    return model::collect_time_format_values(rows);
}

void SettingsDialog::apply_dialog() {
    // The model reads views; these keep the texts alive meanwhile.
    std::vector<std::string> labels;
    std::vector<std::string> texts;
    // The reserve is needed for correctness. The inputs keep views of labels.back() and
    // texts.back(), and a reallocation would move the strings; a short one stores its characters
    // inside the object, so its view would dangle. The sum covers both loops: 2 colours and 1
    // number need 3 places.
    labels.reserve(colors_.size() + numbers_.size());
    texts.reserve(colors_.size() + numbers_.size());

    model::DialogInput input;
    for (const auto& row : check_boxes_) input.check_boxes.push_back({row.key, check_state(*row.box)});
    for (const auto& row : colors_) {
        labels.push_back(std_text(row.label->text()));
        texts.push_back(std_text(row.input->text()));
        input.colors.push_back({row.key, labels.back(), row.default_color, texts.back()});
    }
    for (const auto& row : time_formats_) {
        int index = row.combo->currentIndex();
        input.time_formats.push_back({row.key, index < 0 ? std::nullopt : std::optional<int>(index)});
    }
    for (const auto& row : numbers_) {
        labels.push_back(std_text(row.label->text()));
        texts.push_back(std_text(row.input->text()));
        input.numbers.push_back({row.key, labels.back(), row.minimum, row.maximum, texts.back()});
    }

    auto settings = model::read_dialog_input(input);
    if (settings) {
        finish(std::move(*settings));
        return;
    }
    const model::InputError& error = settings.error();
    show_error(error.caption, error.message);
    // The index counts within one kind, so the field must pick the list: an error in the second
    // number input gives Number and 1, however many colour rows there are. The focus moves only
    // after show_error has returned.
    QLineEdit* failed = error.field == model::InputError::Field::Color ? colors_.at(error.index).input
                                                                        : numbers_.at(error.index).input;
    failed->setFocus(Qt::OtherFocusReason);
}

void SettingsDialog::cancel() { finish(std::nullopt); }

// An empty argument does not erase an earlier result, and the code given to done() follows
// result_, not the argument. Both members are set before done(), because it emits signals whose
// receivers may read them.
void SettingsDialog::finish(std::optional<SettingsMap> result) {
    if (result) result_ = std::move(result);
    finished_ = true;
    done(result_ ? QDialog::Accepted : QDialog::Rejected);
}

// QDialog's own version would end the dialog without setting finished_.
void SettingsDialog::reject() { cancel(); }

void SettingsDialog::keyPressEvent(QKeyEvent* event) {
    bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the number pad carries KeypadModifier, so that bit is ignored; with Shift, Ctrl or
    // Alt held, the key goes on to QDialog instead.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        apply_dialog();
        return;
    }
    QDialog::keyPressEvent(event);  // Esc ends in reject()
}

// last_chosen_ is shared by all colour rows, so a colour picked for one row is where the chooser
// starts for the next. Cancelling changes neither it nor the input. The choice is only written as
// text; it counts once apply_dialog reads it.
void SettingsDialog::choose_color(std::size_t row) {
    auto chosen = hooks_.choose_color ? hooks_.choose_color(last_chosen_) : run_color_chooser(last_chosen_);
    if (!chosen) return;
    last_chosen_ = *chosen;
    colors_.at(row).input->setText(qt_text(horavelle_core::settings::format_color(*chosen)));
}

// The default goes in as ordinary text, with no mark that the button was used. On OK the model
// compares colours and leaves out one that equals the default.
void SettingsDialog::reset_color(std::size_t row) {
    const ColorRow& color = colors_.at(row);
    color.input->setText(qt_text(horavelle_core::settings::format_color(color.default_color)));
}

std::optional<Rgb> SettingsDialog::run_color_chooser(Rgb initial) {
    // The same chooser is reused for every row, so its colour is set each time; otherwise it would
    // open with whatever a cancelled run had left.
    chooser_->setCurrentColor(qt_color(initial));
    if (chooser_->exec() != QDialog::Accepted) return std::nullopt;
    QColor chosen = chooser_->selectedColor().toRgb();
    // QColor gives each of these channels as 0 to 255, so the casts lose nothing.
    return Rgb{static_cast<std::uint8_t>(chosen.red()), static_cast<std::uint8_t>(chosen.green()),
               static_cast<std::uint8_t>(chosen.blue())};
}

// A hook, when set, replaces the message box entirely. Without one, exec() blocks until the user
// closes the box, so it can live on the stack.
void SettingsDialog::show_error(const std::string& caption, const std::string& text) {
    if (hooks_.show_error) {
        hooks_.show_error(caption, text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, qt_text(caption), qt_text(text), QMessageBox::Ok, this);
    // Without this, Qt would guess from the content whether to show the text as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace horavelle_windows::config_dialog
