/*
 * Shows one slot as a row whose name can turn into a text field and whose time opens a panel with
 * a picker. User input goes to the model, and the model's changed signal runs apply(), which
 * writes the state back into the widgets. The mouse handlers tell a tap from a 400 ms press; they
 * share the timer and the fired flag with the event filter on the name label. setEditing() is the
 * way in for the surrounding list's edit state.
 */
#include "day/views/SlotRowView.h"

#include "day/views/DayPainting.h"
#include "day/views/SlotTypeBadge.h"
#include "day/views/StructureRowChrome.h"
#include "ui/Appearance.h"
#include "ui/KeyboardPolicy.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

SlotRowView::SlotRowView(std::unique_ptr<SlotRowModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(model.release()) {
    m_model->setParent(this);
    setObjectName(QStringLiteral("SlotRowView"));
    // A click gives the row focus, which it needs to receive the Delete key in keyPressEvent().
    setFocusPolicy(Qt::ClickFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 4, 8, 4);
    column->setSpacing(8);
    auto* line = new QHBoxLayout;
    line->setSpacing(12);
    m_selectionMark =
        new SymbolLabel(QStringLiteral("circle"), PulseColor::PulseInkQuiet, 22, this);
    line->addWidget(m_selectionMark);
    m_mark = new SlotTypeBadge(m_model->inputs().slot.slotType, this);
    line->addWidget(m_mark);
    m_name = PulseLabel::label({}, PulseFont::regular17(), PulseColor::PulseInk, this);
    // The label is filtered so that a tap on the name can start a rename, while a tap elsewhere on
    // the row calls tapped().
    m_name->installEventFilter(this);
    line->addWidget(m_name, 1);
    m_nameField = new QLineEdit(this);
    m_nameField->setPlaceholderText(tr("Name"));
    m_nameField->setFont(PulseFont::regular17());
    // textEdited is emitted for typing but not for setText(), so apply() can fill the field
    // without sending the draft back.
    connect(m_nameField, &QLineEdit::textEdited, m_model, &SlotRowModel::setNameDraft);
    KeyboardPolicy::setOwnsReturn(m_nameField);
    connect(m_nameField, &QLineEdit::returnPressed, m_model, &SlotRowModel::commitRename);
    line->addWidget(m_nameField, 1);
    line->addSpacing(8);
    m_time = StructureRowChrome::textButton({}, PulseFont::monoMedium13(), PulseColor::PulseInkMute,
                                            this);
    m_time->setMinimumHeight(32);
    connect(m_time, &QPushButton::clicked, m_model, &SlotRowModel::toggleTimePicker);
    line->addWidget(m_time);
    m_plainTime = PulseLabel::label({}, PulseFont::monoMedium13(), PulseColor::PulseInkMute, this);
    m_plainTime->setContentsMargins(8, 0, 8, 0);
    line->addWidget(m_plainTime);
    m_handle = PulseLabel::label(QStringLiteral("\u2261"), PulseFont::heavy17(),
                                 PulseColor::PulseInkQuiet, this);
    m_handle->setAccessibleName(tr("Reorder"));
    m_handle->setVisible(false);
    line->addWidget(m_handle);
    column->addLayout(line);

    m_panel = new QWidget(this);
    auto* panel = new QVBoxLayout(m_panel);
    panel->setContentsMargins(0, 4, 0, 0);
    panel->setSpacing(8);
    m_picker = new QTimeEdit(m_panel);
    m_picker->setDisplayFormat(QStringLiteral("HH:mm"));
    m_picker->setAlignment(Qt::AlignCenter);
    StructureRowChrome::styleTimeField(m_picker);
    connect(m_picker, &QTimeEdit::timeChanged, m_model, &SlotRowModel::setPickedTime);
    panel->addWidget(m_picker);
    m_applies = PulseLabel::label({}, PulseFont::monoBold10(), PulseColor::PulseInkMute, m_panel);
    m_applies->setAlignment(Qt::AlignCenter);
    panel->addWidget(m_applies);
    m_setTime = new QPushButton(tr("Set time"), m_panel);
    m_setTime->setMinimumHeight(40);
    m_setTime->setFont(PulseFont::heavy14());
    m_setTime->setCursor(Qt::PointingHandCursor);
    connect(m_setTime, &QPushButton::clicked, m_model, &SlotRowModel::saveTime);
    panel->addWidget(m_setTime);
    // Return typed in the time saves it, as "Set time" does.
    KeyboardPolicy::setPrimaryAction(m_panel, m_setTime);
    column->addWidget(m_panel);

    m_longPress.setSingleShot(true);
    m_longPress.setInterval(400);
    connect(&m_longPress, &QTimer::timeout, this, [this] {
        // Set before the model is told, so that the release that follows is not taken for a tap as
        // well.
        m_longPressFired = true;
        m_model->longPressed();
    });
    const auto style = [this] {
        DayPainting::styleButton(m_setTime, ThemedColor::white(), PulseColor::PulseBlue,
                                 PulseColor::PulseBlue, 8);
    };
    style();
    // The "Set time" button is styled only by this lambda, not by apply(), so a scheme change has
    // to run both. It is captured by copy because the local is gone by then.
    Appearance::current().followColorScheme(this, [this, style] {
        style();
        apply();
    });
    connect(m_model, &SlotRowModel::changed, this, &SlotRowView::apply);
    apply();
}

void SlotRowView::apply() {
    const SlotRowModel::Inputs& in = m_model->inputs();
    const bool selecting = in.selectionMode;
    m_selectionMark->setVisible(selecting);
    m_selectionMark->setSymbol(in.isSelected ? QStringLiteral("checkmark.circle.fill")
                                             : QStringLiteral("circle"),
                               in.isSelected ? PulseColor::PulseBlue : PulseColor::PulseInkQuiet);
    m_mark->setSlotType(in.slot.slotType);
    m_name->setText(in.slot.name);
    m_name->setVisible(!m_model->showsNameField());
    m_nameField->setVisible(m_model->showsNameField());
    // Text that already matches the draft is left alone, since setText() would throw the cursor to
    // the end while the user types. Focus is taken only along with new text.
    if (m_model->showsNameField() && m_nameField->text() != m_model->nameDraft()) {
        m_nameField->setText(m_model->nameDraft());
        m_nameField->setFocus();
    }
    const QString timeText = SlotRowModel::timeText(in.effectiveTime);
    m_time->setText(timeText);
    DayPainting::styleButton(
        m_time, in.effectiveTime ? PulseColor::PulseInkMute : PulseColor::PulseInkQuiet,
        ThemedColor(), ThemedColor(), 0, QStringLiteral("padding: 0 8px;"));
    m_time->setVisible(!selecting);
    m_plainTime->setText(in.effectiveTime.value_or(QString()));
    // While selecting, the time is a plain label and a slot without a time shows none. Otherwise
    // the button is there even without a time, so that one can be set.
    m_plainTime->setVisible(selecting && in.effectiveTime.has_value());
    // setTime() emits timeChanged, which calls setPickedTime() again; setting only a differing
    // time keeps the picker and the model from chasing each other.
    if (m_model->showsTimePanel() && m_picker->time() != m_model->pickedTime())
        m_picker->setTime(m_model->pickedTime());
    m_applies->setText(SlotRowModel::appliesText(in.selectedWeekday));
    m_panel->setVisible(m_model->showsTimePanel());
    updateGeometry();
    // Emitted after each apply(), whether or not the height really changed, so listeners must cope
    // with repeats.
    emit heightChanged();
}

void SlotRowView::setEditing(bool editing) {
    // "Done" ends editing: a time editor left open closes with it.
    if (m_editing && !editing && m_model->showTimePicker())
        m_model->toggleTimePicker();
    m_editing = editing;
    m_handle->setVisible(editing && !m_model->inputs().selectionMode);
}

void SlotRowView::mousePressEvent(QMouseEvent* event) {
    // A press on the handle is the list's: it starts the drag.
    if (m_handle->isVisible() && m_handle->geometry().contains(event->position().toPoint())) {
        // An ignored mouse event is passed on by Qt to the parent widget.
        event->ignore();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        m_pressAt = event->position().toPoint();
        m_longPressFired = false;
        m_longPress.start();
    }
    event->accept();
}

void SlotRowView::mouseMoveEvent(QMouseEvent* event) {
    // More than 10 px of travel cancels the long press: a move by (6, 5) adds up to 11 and stops
    // it, one by (6, 4) makes 10 and does not.
    if (m_longPress.isActive() && (event->position().toPoint() - m_pressAt).manhattanLength() > 10)
        m_longPress.stop();
    QWidget::mouseMoveEvent(event);
}

void SlotRowView::mouseReleaseEvent(QMouseEvent* event) {
    // Read before the flag is cleared, so a press that already fired as a long one does not also
    // count as a tap.
    const bool wasLong = m_longPressFired;
    m_longPress.stop();
    m_longPressFired = false;
    if (event->button() == Qt::LeftButton && !wasLong)
        m_model->tapped();
    QWidget::mouseReleaseEvent(event);
}

void SlotRowView::contextMenuEvent(QContextMenuEvent* event) {
    if (m_model->inputs().selectionMode)
        return;
    QMenu menu(this);
    QAction* remove = menu.addAction(tr("Remove"));
    remove->setIcon(
        QIcon(StructureRowChrome::symbol(QStringLiteral("trash"), PulseColor::PulseBad, 16, 2)));
    // exec() returns null when the menu is dismissed, so nothing is removed then.
    if (menu.exec(event->globalPos()) == remove)
        m_model->removeRequested();
}

void SlotRowView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        m_model->removeRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool SlotRowView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_name) {
        if (event->type() == QEvent::MouseButtonPress) {
            mousePressEvent(static_cast<QMouseEvent*>(event));
            return true;
        }
        // Works like mouseReleaseEvent() but begins a rename instead of a tap. Returning true
        // keeps the event from reaching the row, so only one of the two happens.
        if (event->type() == QEvent::MouseButtonRelease) {
            const bool wasLong = m_longPressFired;
            m_longPress.stop();
            m_longPressFired = false;
            if (!wasLong)
                m_model->beginRename(); // toggles the selection in selection mode
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
