/*
 * Shows and edits one draft slot in place. The row works on its own copy of the fields: an edit
 * changes that copy, is announced by a signal and is then drawn by apply, the single place that
 * turns fields and the two open/closed flags into what is visible and enabled. The owner can
 * replace the fields at any time through setFields. Locking comes from the persisted and editable
 * flags, which the edit methods check again because they can also be called from outside.
 */
#include "day/views/DraftSlotRow.h"

#include "day/SlotTimeText.h"
#include "day/views/DayPainting.h"
#include "day/views/SlotTypeBadge.h"
#include "day/views/StructureRowChrome.h"
#include "ui/Appearance.h"
#include "ui/KeyboardPolicy.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

DraftSlotRow::DraftSlotRow(Fields fields, std::function<QTime()> localTime, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
    , m_localTime(std::move(localTime)) {
    setObjectName(QStringLiteral("DraftSlotRow"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 4, 8, 4);
    column->setSpacing(8);
    auto* line = new QHBoxLayout;
    line->setSpacing(12);
    m_mark = new SlotTypeBadge(m_fields.slot.slotType, this);
    line->addWidget(m_mark);
    m_name = PulseLabel::label({}, PulseFont::regular17(), PulseColor::PulseInk, this);
    // The label has no click signal of its own; eventFilter turns a release on it into
    // beginRename.
    m_name->installEventFilter(this);
    m_name->setCursor(Qt::IBeamCursor);
    line->addWidget(m_name, 1);
    m_nameField = new QLineEdit(this);
    m_nameField->setPlaceholderText(tr("Name"));
    m_nameField->setFont(PulseFont::regular17());
    KeyboardPolicy::setOwnsReturn(m_nameField);
    // Return is what commits the name here; moving the focus elsewhere leaves the field open with
    // its text.
    connect(m_nameField, &QLineEdit::returnPressed, this, &DraftSlotRow::commitRename);
    line->addWidget(m_nameField, 1);
    line->addSpacing(8);
    m_timeChip = StructureRowChrome::textButton({}, PulseFont::monoMedium13(),
                                                PulseColor::PulseInkMute, this);
    m_timeChip->setMinimumHeight(32);
    connect(m_timeChip, &QPushButton::clicked, this, &DraftSlotRow::toggleTimePicker);
    line->addWidget(m_timeChip);
    m_added =
        new SymbolLabel(QStringLiteral("checkmark.circle.fill"), PulseColor::PulseGood, 18, this);
    m_added->setAccessibleName(tr("Added"));
    line->addWidget(m_added);
    m_delete = StructureRowChrome::textButton(QStringLiteral("\u2212"), PulseFont::heavy17(),
                                              PulseColor::PulseBad, this);
    m_delete->setAccessibleName(tr("Delete"));
    connect(m_delete, &QPushButton::clicked, this, &DraftSlotRow::deleteRequested);
    line->addWidget(m_delete);
    auto* handle = PulseLabel::label(QStringLiteral("\u2261"), PulseFont::heavy17(),
                                     PulseColor::PulseInkQuiet, this);
    handle->setAccessibleName(tr("Reorder"));
    handle->setToolTip(tr("Drag to reorder"));
    line->addWidget(handle);
    column->addLayout(line);

    m_panel = new QWidget(this);
    auto* panel = new QVBoxLayout(m_panel);
    panel->setContentsMargins(0, 4, 0, 0);
    panel->setSpacing(8);
    m_picker = new QTimeEdit(m_panel);
    m_picker->setDisplayFormat(QStringLiteral("HH:mm"));
    m_picker->setAlignment(Qt::AlignCenter);
    StructureRowChrome::styleTimeField(m_picker);
    panel->addWidget(m_picker);
    m_setTime = new QPushButton(tr("Set time"), m_panel);
    m_setTime->setMinimumHeight(40);
    m_setTime->setFont(PulseFont::heavy14());
    m_setTime->setCursor(Qt::PointingHandCursor);
    panel->addWidget(m_setTime);
    connect(m_setTime, &QPushButton::clicked, this, &DraftSlotRow::applyPickedTime);
    // Return typed in the time sets it, as "Set time" does.
    KeyboardPolicy::setPrimaryAction(m_panel, m_setTime);
    column->addWidget(m_panel);

    // The callback repeats the styling on a change of colour scheme; the same two calls after it
    // give the row its first look.
    Appearance::current().followColorScheme(this, [this] {
        DayPainting::styleButton(m_setTime, ThemedColor::white(), PulseColor::PulseBlue,
                                 PulseColor::PulseBlue, 8);
        apply();
    });
    DayPainting::styleButton(m_setTime, ThemedColor::white(), PulseColor::PulseBlue,
                             PulseColor::PulseBlue, 8);
    apply();
}

// Replaces the data but not the state of the editors: an open name field keeps its typed text and
// an open time panel stays open.
void DraftSlotRow::setFields(Fields fields) {
    m_fields = std::move(fields);
    apply();
}

// Loads the field with the present name each time, so text left from an earlier rename never comes
// back. The field replaces the label in apply before it is given the focus.
void DraftSlotRow::beginRename() {
    if (m_fields.persisted || !m_fields.editable)
        return;
    m_nameField->setText(m_fields.slot.name);
    m_renaming = true;
    apply();
    m_nameField->setFocus();
}

// Ends the rename in any case. A name of only spaces, or a row locked in the meantime, keeps the
// old name and sends no signal; "  Lunch " is stored and sent as "Lunch".
void DraftSlotRow::commitRename() {
    const QString trimmed = m_nameField->text().trimmed();
    m_renaming = false;
    if (!trimmed.isEmpty() && m_fields.editable) {
        m_fields.slot.name = trimmed;
        // The row is used again after this signal, so a directly connected handler must not delete
        // it on the spot. The same holds for timeSet.
        emit renamed(trimmed);
    }
    apply();
}

// Sets the picker's time anew on each toggle, so a time that was picked but not applied is
// dropped. Without a localTime function the system clock gives the time of day.
void DraftSlotRow::toggleTimePicker() {
    if (!m_fields.editable)
        return;
    m_picker->setTime(SlotTimeText::draftPickerStart(
        m_fields.slot.usualTime, m_localTime ? m_localTime() : QTime::currentTime()));
    m_showTimePicker = !m_showTimePicker;
    apply();
}

// Closes the panel even if the row was locked while it was open; the picked time is then
// discarded.
void DraftSlotRow::applyPickedTime() {
    m_showTimePicker = false;
    if (m_fields.editable) {
        m_fields.slot.usualTime = SlotTimeText::hourMinuteString(m_picker->time());
        emit timeSet(m_picker->time());
    }
    apply();
}

void DraftSlotRow::apply() {
    const bool saved = m_fields.persisted;
    m_mark->setSlotType(m_fields.slot.slotType);
    m_name->setText(m_fields.slot.name);
    // The label and the field share one place in the line, so just one of them may be visible.
    m_name->setVisible(!m_renaming);
    m_nameField->setVisible(m_renaming);
    m_nameField->setReadOnly(!m_fields.editable);
    const bool hasTime = m_fields.slot.usualTime.has_value();
    // Without a time the chip reads as a prompt and takes the quieter colour.
    m_timeChip->setText(m_fields.slot.usualTime.value_or(tr("set time")));
    DayPainting::styleButton(m_timeChip,
                             hasTime ? PulseColor::PulseInkMute : PulseColor::PulseInkQuiet,
                             ThemedColor(), ThemedColor(), 0, QStringLiteral("padding: 0 8px;"));
    m_timeChip->setVisible(!saved);
    m_timeChip->setEnabled(m_fields.editable);
    m_added->setVisible(saved);
    m_delete->setEnabled(m_fields.editable);
    // Being saved hides the panel even while m_showTimePicker is still true.
    m_panel->setVisible(m_showTimePicker && !saved);
    m_setTime->setEnabled(m_fields.editable);
    if (saved) {
        // apply runs often, so an effect already installed is reused. The widget owns its effect,
        // and setting nullptr deletes it, which brings the row back to full strength.
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(0.5);
    } else if (graphicsEffect()) {
        setGraphicsEffect(nullptr);
    }
    updateGeometry();
    // Sent on every apply, even if the height stayed the same, so a listener must not answer it by
    // calling setFields directly, which would loop.
    emit heightChanged();
}

bool DraftSlotRow::eventFilter(QObject* watched, QEvent* event) {
    // The name takes its own press, so that its release comes back here; a
    // press anywhere else on the row reaches the list, which drags the row.
    if (watched == m_name && event->type() == QEvent::MouseButtonPress)
        return true;
    // The release is consumed even when beginRename refuses because the draft is saved or locked.
    if (watched == m_name && event->type() == QEvent::MouseButtonRelease) {
        beginRename();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The row draws nothing itself; what is seen comes from its child widgets.
void DraftSlotRow::paintEvent(QPaintEvent*) {}
