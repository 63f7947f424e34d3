/*
 * Builds the sheet for the protein, fat and carbs targets and mirrors its model in the widgets.
 * Typing goes to the model through setText(); the model's changed signal runs sync(), which writes
 * texts, calories, error and button states back and finishes with applyColours(). Focus changes
 * reach applyColours() through the event filter, since a rule's colour depends on its field's
 * focus. closeRequested comes either from the close button or from the model's dismissRequested.
 * The first show prefills the fields, and the guard must be deleted before the model.
 */
#include "profile/views/EditTargetsSheet.h"

#include "ui/Appearance.h"
#include "ui/BusyDismissGuard.h"
#include "ui/ButtonSpinner.h"
#include "ui/CloseCircleButton.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

EditTargetsSheet::EditTargetsSheet(std::unique_ptr<EditTargetsModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model)) {
    setObjectName(QStringLiteral("EditTargetsSheet"));
    setWindowTitle(tr("Edit targets"));
    // Asks the model each time, so the guard sees the present state of a save and not the one at
    // construction.
    m_guard = new BusyDismissGuard(this, [this] { return m_model && m_model->busy(); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(0);

    auto* bar = new QHBoxLayout;
    m_close = new CloseCircleButton({32, false}, this);
    connect(m_close, &CloseCircleButton::clicked, this, [this] {
        // Checked here as well as in sync(), which disables the button: a click while a save runs
        // asks for nothing.
        if (!m_model->busy())
            emit closeRequested();
    });
    m_close->setObjectName(QStringLiteral("EditTargetsClose"));
    bar->addWidget(m_close);
    bar->addStretch();
    auto* title = new PulseLabel(tr("Edit targets"), this);
    title->setFont(PulseFont::heavy17());
    bar->addWidget(title);
    bar->addStretch();
    // Balances the 32 given to the close button on the left, so that the title sits in the middle
    // of the sheet.
    bar->addSpacing(32);
    column->addLayout(bar);
    column->addSpacing(14);

    m_dayLine = new PulseLabel(QString(), this);
    m_dayLine->setObjectName(QStringLiteral("EditTargetsDayLine"));
    m_dayLine->setFont(PulseFont::monoBold10());
    m_dayLine->setColor(PulseColor::PulseInkSoft);
    column->addWidget(m_dayLine);
    column->addSpacing(8);

    // Protein, fat, carbs from the leading edge.
    using Field = EditTargetsModel::Field;
    // The order here is the order on screen and in m_columns. QT_TR_NOOP marks the labels for
    // translation but keeps the source text, which tr() translates below.
    const struct {
        Field field;
        const char* label;
        PulseColor accent;
    } order[] = {{Field::protein, QT_TR_NOOP("PROTEIN"), PulseColor::PulseBlue},
                 {Field::fat, QT_TR_NOOP("FAT"), PulseColor::PulseFat},
                 {Field::carbs, QT_TR_NOOP("CARBS"), PulseColor::PulseCarb}};
    auto* grams = new QHBoxLayout;
    grams->setSpacing(12);
    for (const auto& entry : order) {
        auto* cell = new QVBoxLayout;
        cell->setSpacing(4);
        auto* label = new PulseLabel(tr(entry.label), this);
        QFont labelFont = PulseFont::monoBold9();
        labelFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.9);
        label->setFont(labelFont);
        label->setColor(entry.accent);
        cell->addWidget(label);
        auto* line = new QHBoxLayout;
        line->setSpacing(4);
        auto* edit = new QLineEdit(this);
        // Named by the untranslated label, e.g. EditTargetsField_PROTEIN, so the name does not
        // change with the language.
        edit->setObjectName(QStringLiteral("EditTargetsField_") + QString::fromLatin1(entry.label));
        edit->setAccessibleName(tr(entry.label));
        edit->setPlaceholderText(QStringLiteral("0"));
        edit->setFrame(false);
        edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        edit->setFont(PulseFont::makeSystemVariant(26, PulseFont::heavy,
                                                   PulseFont::Variant::monospacedDigits));
        edit->setMinimumWidth(60);
        // Lets eventFilter() see the field gain and lose focus.
        edit->installEventFilter(this);
        line->addWidget(edit, 1, Qt::AlignBaseline);
        auto* unit = new PulseLabel(tr("g"), this);
        unit->setFont(PulseFont::monoBold12());
        unit->setColor(PulseColor::PulseInkMute);
        line->addWidget(unit, 0, Qt::AlignBaseline);
        cell->addLayout(line);
        auto* rule = new QFrame(this);
        rule->setFixedHeight(1);
        rule->setAutoFillBackground(true);
        cell->addWidget(rule);
        grams->addLayout(cell, 1);
        // sync(), applyColours() and field() work from this list, so a field missing from it would
        // be neither filled, coloured nor found.
        m_columns.append({entry.field, edit, rule, entry.accent});
        // A copy for the lambda below, which outlives the loop and the local table that entry
        // refers to.
        const Field field = entry.field;
        // textEdited fires for the user's typing but not for setText(), so the write-back in
        // sync() does not return to the model as an edit.
        connect(edit, &QLineEdit::textEdited, this,
                [this, field](const QString& text) { m_model->setText(field, text); });
    }
    column->addLayout(grams);
    column->addSpacing(14);

    auto* kcalLine = new QHBoxLayout;
    kcalLine->setSpacing(6);
    m_kcal = new PulseLabel(QString(), this);
    m_kcal->setObjectName(QStringLiteral("EditTargetsKcal"));
    m_kcal->setFont(PulseFont::digitsHeavy30());
    kcalLine->addWidget(m_kcal, 0, Qt::AlignBaseline);
    m_kcalUnit = new PulseLabel(tr("kcal"), this);
    m_kcalUnit->setFont(PulseFont::monoBold12());
    m_kcalUnit->setColor(PulseColor::PulseInkSoft);
    kcalLine->addWidget(m_kcalUnit, 0, Qt::AlignBaseline);
    kcalLine->addStretch();
    column->addLayout(kcalLine);
    auto* caption = new PulseLabel(tr("Calories are calculated from your macros."), this);
    caption->setFont(PulseFont::medium10());
    caption->setColor(PulseColor::PulseInkMute);
    caption->setWordWrap(true);
    column->addWidget(caption);

    m_error = new PulseLabel(QString(), this);
    m_error->setObjectName(QStringLiteral("EditTargetsError"));
    m_error->setFont(PulseFont::regular14());
    m_error->setColor(PulseColor::PulseBad);
    m_error->setWordWrap(true);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setContentsMargins(0, 8, 0, 0);
    column->addWidget(m_error);
    column->addStretch(1);
    column->addSpacing(14);

    m_save = new QPushButton(tr("Save"), this);
    m_save->setObjectName(QStringLiteral("EditTargetsSave"));
    m_save->setAccessibleName(tr("Save targets"));
    m_save->setCursor(Qt::PointingHandCursor);
    // Return in a field saves nothing: Save is the only way to save.
    m_save->setAutoDefault(false);
    m_save->setFont(PulseFont::heavy14());
    m_save->setMinimumHeight(40);
    column->addWidget(m_save);
    connect(m_save, &QPushButton::clicked, this, [this] { m_model->save(); });

    connect(m_model.get(), &EditTargetsModel::changed, this, &EditTargetsSheet::sync);
    // The model names a field and the sheet finds its editor; a field with no column is ignored.
    connect(m_model.get(), &EditTargetsModel::focusRequested, this,
            [this](EditTargetsModel::Field field) {
                if (QLineEdit* edit = this->field(field))
                    edit->setFocus(Qt::OtherFocusReason);
            });
    connect(m_model.get(), &EditTargetsModel::dismissRequested, this,
            &EditTargetsSheet::closeRequested);
    Appearance::current().followColorScheme(this, [this] { applyColours(); });
    applyColours();
    sync();
}

// m_model is destroyed after this body and child objects later still, in the base destructor, so a
// guard left to Qt's cleanup would outlive the model.
EditTargetsSheet::~EditTargetsSheet() {
    // Before the model goes: the guard asks it on every event it filters.
    delete m_guard;
}

// Returns null when no column has the field, so callers must check.
QLineEdit* EditTargetsSheet::field(EditTargetsModel::Field field) const {
    for (const Column& column : m_columns) {
        if (column.field == field)
            return column.edit;
    }
    return nullptr;
}

// The guard attaches on each show, whereas prefill() runs on the first one: hiding and showing the
// sheet again does not run it over what the user has typed.
void EditTargetsSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_guard->attach();
    if (!m_prefilled) {
        m_prefilled = true;
        m_model->prefill();
    }
}

void EditTargetsSheet::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), PulsePalette::color(PulseColor::PulseSheet));
}

// Watches without consuming: the base class returns false, so the field still handles its own
// event. By the time these events arrive, hasFocus() already gives the new state.
bool EditTargetsSheet::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        applyColours(); // the focused column's rule takes its colour
    return QWidget::eventFilter(watched, event);
}

void EditTargetsSheet::applyColours() {
    // Gives #AARRGGBB, a form Qt style sheets accept, so a colour's transparency is kept.
    const auto hex = [](PulseColor c) { return PulsePalette::color(c).name(QColor::HexArgb); };
    for (const Column& column : m_columns) {
        column.edit->setStyleSheet(
            QStringLiteral("QLineEdit { color: %1; background: transparent; }")
                .arg(hex(PulseColor::PulseInk)));
        QPalette rule = column.rule->palette();
        rule.setColor(
            QPalette::Window,
            PulsePalette::color(column.edit->hasFocus() ? column.accent : PulseColor::PulseLine));
        column.rule->setPalette(rule);
    }
    // sync() enables the button only when canSave() holds and no save runs. Three cases follow:
    // cannot save, muted in both states; can save and idle, blue; busy with canSave() still true,
    // disabled yet blue, so that a running save does not look like an unavailable one.
    m_save->setStyleSheet(
        QStringLiteral("QPushButton { border: none; border-radius: 20px;"
                       " color: white; background: %1; }"
                       "QPushButton:disabled { background: %2; }")
            .arg(hex(m_model->canSave() ? PulseColor::PulseBlue : PulseColor::PulseInkMute),
                 hex(m_model->canSave() && m_model->busy() ? PulseColor::PulseBlue
                                                           : PulseColor::PulseInkMute)));
}

void EditTargetsSheet::sync() {
    const bool busy = m_model->busy();
    const QString dayLine = m_model->dayLine();
    m_dayLine->setText(dayLine);
    m_dayLine->setVisible(!dayLine.isEmpty());
    for (const Column& column : m_columns) {
        // setText() moves the cursor to the end and clears the undo history, so a field that
        // already matches is left alone. If the user types 12 and the model holds 12, the cursor
        // stays put; a differing model text wins.
        if (column.edit->text() != m_model->text(column.field))
            column.edit->setText(m_model->text(column.field));
        column.edit->setEnabled(!busy);
    }
    // Tests for a value, not for zero: 0 shows as 0, and a dash stands for no result. The locale
    // groups digits, so 2150 reads 2,150 in US English.
    if (const auto kcal = m_model->computedKcal()) {
        m_kcal->setText(QLocale().toString(*kcal));
        m_kcal->setColor(PulseColor::PulseInk);
    } else {
        m_kcal->setText(QStringLiteral("\u2014"));
        m_kcal->setColor(PulseColor::PulseInkMute);
    }
    m_error->setText(m_model->errorText().value_or(QString()));
    m_error->setVisible(m_model->errorText().has_value());
    m_close->setEnabled(!busy);
    m_save->setEnabled(m_model->canSave() && !busy);
    ButtonSpinner::setBusy(m_save, busy, tr("Save"));
    m_save->setAccessibleDescription(busy ? tr("Saving") : QString());
    // Comes last because the save button's style sheet is built from canSave() and busy(), which
    // may just have changed.
    applyColours();
}
