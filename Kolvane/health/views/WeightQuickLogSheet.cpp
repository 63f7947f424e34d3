/*
 * Ties a weight entry form to its model. Typed text goes to setText(), Return and the Save button
 * go to save(), and each changed signal makes sync() copy the model's state back into the widgets.
 * The model also asks for focus and for dismissal by signal, and the sheet then finds out what
 * hosts it. While the model is busy the field and the close button are disabled, and an event
 * filter on the widgets above the sheet holds back the key and close events that would dismiss it.
 * The first show installs that filter and then prefills the form.
 */
#include "health/views/WeightQuickLogSheet.h"

#include "health/WeightQuickLogModel.h"
#include "ui/Appearance.h"
#include "ui/BusyDismissGuard.h"
#include "ui/CloseCircleButton.h"
#include "ui/KeyboardPolicy.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"
#include "ui/SheetOverlay.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

WeightQuickLogSheet::WeightQuickLogSheet(WeightQuickLogModel* model, QWidget* trendCard,
                                         QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    setObjectName(QStringLiteral("WeightQuickLogSheet"));
    setAutoFillBackground(true);
    // A model without a parent is adopted and goes with the sheet; any other keeps its owner and
    // has to outlive the sheet, since m_model is a plain pointer.
    if (!model->parent())
        model->setParent(this);
    // A save in flight keeps the sheet: neither Escape nor a close request
    // dismisses it.
    new BusyDismissGuard(
        this, [model = QPointer<WeightQuickLogModel>(model)] { return model && model->busy(); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 14, 18, 18);
    column->setSpacing(12);

    auto* bar = new QHBoxLayout();
    auto* title = new QLabel(tr("Log weight"), this);
    title->setObjectName(QStringLiteral("WeightQuickLogTitle"));
    title->setFont(PulseFont::heavy17());
    auto* close = new CloseCircleButton({32, false}, this);
    // The host is looked up at the click, because the sheet may be placed in its dialog or panel
    // only after construction.
    connect(close, &CloseCircleButton::clicked, this,
            [this] { SheetOverlay::sheetOf(this)->close(); });
    close->setObjectName(QStringLiteral("WeightQuickLogClose"));
    m_close = close;
    bar->addStretch(1);
    bar->addWidget(title);
    bar->addStretch(1);
    bar->addWidget(close);
    column->addLayout(bar);

    m_dayLine = new QLabel(this);
    m_dayLine->setObjectName(QStringLiteral("WeightQuickLogDayLine"));
    m_dayLine->setAlignment(Qt::AlignCenter);
    m_dayLine->setFont(PulseFont::bold11());
    column->addWidget(m_dayLine);

    auto* row = new QHBoxLayout();
    row->setSpacing(6);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("WeightQuickLogField"));
    m_field->setAccessibleName(tr("Weight"));
    m_field->setAlignment(Qt::AlignCenter);
    m_field->setFrame(false);
    m_field->setFont(PulseFont::digitsHeavy30());
    m_field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_field->setMaximumWidth(150);
    m_unit = new QLabel(tr("kg"), this);
    m_unit->setFont(PulseFont::heavy17());
    row->addStretch(1);
    row->addWidget(m_field, 0, Qt::AlignBaseline);
    row->addWidget(m_unit, 0, Qt::AlignBaseline);
    row->addStretch(1);
    column->addLayout(row);
    // Holds the place between the field and the hint, empty until setScaleEntry() puts a link
    // there.
    m_scaleSlot = new QHBoxLayout();
    column->addLayout(m_scaleSlot);

    m_hint = new QLabel(WeightQuickLogModel::rangeText(), this);
    m_hint->setObjectName(QStringLiteral("WeightQuickLogHint"));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setFont(PulseFont::regular14());
    column->addWidget(m_hint);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("WeightQuickLogError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setFont(PulseFont::regular14());
    column->addWidget(m_error);

    // Reparenting makes the sheet the card's owner, so the caller must not delete it afterwards.
    if (trendCard) {
        trendCard->setParent(this);
        column->addWidget(trendCard);
    }
    column->addStretch(1);

    m_save = new QPushButton(tr("Save"), this);
    m_save->setObjectName(QStringLiteral("WeightQuickLogSave"));
    m_save->setAccessibleName(tr("Save"));
    m_save->setCursor(Qt::PointingHandCursor);
    m_save->setFont(PulseFont::heavy17());
    m_save->setMinimumHeight(50);
    column->addWidget(m_save);

    // textEdited fires for the user's typing only. With textChanged, the setText() call in sync()
    // would be sent back to the model as if it had been typed.
    connect(m_field, &QLineEdit::textEdited, model, &WeightQuickLogModel::setText);
    KeyboardPolicy::setOwnsReturn(m_field);
    // The model is the context object of both save connections, so they end with it and the
    // captured pointer is not used after its deletion.
    connect(m_field, &QLineEdit::returnPressed, model, [model] { model->save(); });
    connect(m_save, &QPushButton::clicked, model, [model] { model->save(); });
    connect(model, &WeightQuickLogModel::changed, this, &WeightQuickLogSheet::sync);
    // Today's weigh-in comes in selected, so a weight typed at once takes
    // its place.
    connect(model, &WeightQuickLogModel::focusRequested, m_field, [this] {
        m_field->setFocus(Qt::OtherFocusReason);
        m_field->selectAll();
    });
    connect(model, &WeightQuickLogModel::dismissRequested, this, [this] {
        // A dialog is accepted, so that its result differs from the rejection a plain close gives.
        // Another host is just closed, and when sheetOf() returns this very widget nothing is
        // closed.
        QWidget* sheet = SheetOverlay::sheetOf(this);
        if (auto* dialog = qobject_cast<QDialog*>(sheet))
            dialog->accept();
        else if (sheet != this)
            sheet->close();
    });
    // Both calls reach into the labels, field and buttons without null tests, so they have to stay
    // after the last widget is built.
    applyColours();
    Appearance::current().followColorScheme(this, [this] { applyColours(); });
    sync();
}

void WeightQuickLogSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Whatever hosts the sheet (a dialog, a panel over the window) sees the
    // key and close events that could dismiss it; each host is watched once.
    for (QWidget* host = parentWidget(); host; host = host->parentWidget())
        host->installEventFilter(this);
    // Prefilling happens on the first show only; hiding and showing the sheet again keeps what the
    // user has typed.
    if (!m_prefilled) {
        m_prefilled = true;
        m_model->prefill();
    }
}

bool WeightQuickLogSheet::eventFilter(QObject* watched, QEvent* event) {
    // Outside a save the filter lets everything through to the hosts.
    if (m_model->busy()) {
        // Swallowed here, the key does not reach QDialog, which would reject itself on Escape.
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return true;
        // The title bar's close button of a sheet window; a close the app
        // itself asks for (sign-out) still goes through.
        auto* host = qobject_cast<QWidget*>(watched);
        // The parent chain watched since showEvent() can run past the dialog to the main window.
        // Testing for a window of type Qt::Dialog lets the main window close even during a save.
        if (event->type() == QEvent::Close && event->spontaneous() && host && host->isWindow() &&
            host->windowType() == Qt::Dialog) {
            // Returning true only stops delivery. A close event starts out accepted, and the
            // window stays open only if it is ignored as well.
            event->ignore();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void WeightQuickLogSheet::applyColours() {
    // The constructor turned on autoFillBackground, which paints with the palette's Window colour,
    // so the sheet's background is set there and not in a style sheet.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, PulsePalette::color(PulseColor::PulseSheet));
    setPalette(pal);
    const auto ink = [](PulseColor c) { return PulsePalette::color(c).name(); };
    m_dayLine->setStyleSheet(QStringLiteral("color: %1;").arg(ink(PulseColor::PulseInkSoft)));
    m_field->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: transparent; }")
                               .arg(ink(PulseColor::PulseInk)));
    m_unit->setStyleSheet(QStringLiteral("color: %1;").arg(ink(PulseColor::PulseInkMute)));
    m_hint->setStyleSheet(QStringLiteral("color: %1;").arg(ink(PulseColor::PulseInkSoft)));
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(ink(PulseColor::PulseBad)));
    // The radius is half the minimum height of 50 set in the constructor, which gives the button
    // half-round ends; change the two together.
    m_save->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 25px;"
                                         " color: white; background: %1; }"
                                         "QPushButton:disabled { background: %2; }")
                              .arg(ink(PulseColor::PulseBlue), ink(PulseColor::PulseInkMute)));
    // The title has no member and is found by its object name, so this string must match the one
    // set in the constructor.
    findChild<QLabel*>(QStringLiteral("WeightQuickLogTitle"))
        ->setStyleSheet(QStringLiteral("color: %1;").arg(ink(PulseColor::PulseInk)));
}

void WeightQuickLogSheet::sync() {
    const QString dayLine = m_model->dayLine();
    m_dayLine->setText(dayLine);
    m_dayLine->setVisible(!dayLine.isEmpty());
    // Typing comes back here through the model's changed signal, and setText() would move the
    // cursor to the end. If a 2 is typed after the 7 in "7.5" and the model holds "72.5", the
    // texts match and the cursor stays put.
    if (m_field->text() != m_model->text())
        m_field->setText(m_model->text());
    m_field->setPlaceholderText(m_model->placeholder());
    const bool busy = m_model->busy();
    // Must come before the focus test below, since a disabled widget cannot take the focus. The
    // exchange stands first in that test so that m_wasBusy is updated on every pass: going from
    // busy to idle with an error returns the focus, going idle without one does not.
    m_field->setEnabled(!busy);
    // Disabled while saving, the field lost the focus: a failed save gives
    // it back, so that Return tries again.
    if (std::exchange(m_wasBusy, busy) && !busy && m_model->errorText())
        m_field->setFocus(Qt::OtherFocusReason);
    m_hint->setVisible(m_model->showsRangeHint());
    m_error->setText(m_model->errorText().value_or(QString()));
    m_error->setVisible(m_model->errorText().has_value());
    m_save->setEnabled(m_model->canSave());
    m_save->setText(m_model->busy() ? tr("Saving…") : tr("Save"));
    m_save->setAccessibleDescription(m_model->busy() ? tr("Saving") : QString());
    m_close->setEnabled(!m_model->busy());
}

// Takes ownership of the link, which must not be null. The two stretches centre it; a second call
// would add another link beside the first, not replace it.
void WeightQuickLogSheet::setScaleEntry(QWidget* link) {
    link->setParent(this);
    m_scaleSlot->addStretch();
    m_scaleSlot->addWidget(link);
    m_scaleSlot->addStretch();
}
