#include "chat/views/PlanAheadPickerSheet.h"

#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/SheetOverlay.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

PlanAheadPickerSheet::PlanAheadPickerSheet(std::function<QDate()> firstDay, QWidget* parent)
    : QWidget(parent)
    , m_firstDay(std::move(firstDay))
    , m_calendar(new QCalendarWidget(this)) {
    setWindowTitle(tr("Plan ahead"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    m_calendar->setAccessibleName(tr("Plan a future day"));
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    const QDate tomorrow = m_firstDay();
    m_calendar->setMinimumDate(tomorrow);
    m_calendar->setSelectedDate(tomorrow);
    // The calendar's month arrows carry no text: name them for the keyboard
    // and assistive technology.
    if (auto* previous =
            m_calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth")))
        previous->setAccessibleName(tr("Previous month"));
    if (auto* next = m_calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth")))
        next->setAccessibleName(tr("Next month"));
    layout->addWidget(m_calendar);
    auto* note = new PulseLabel(
        tr("Start a chat for a future day so when it arrives your plan is already in place."),
        this);
    note->setTextFormat(Qt::PlainText);
    note->setFont(PulseFont::regular14());
    note->setColor(PulseColor::PulseInkSoft);
    note->setAlignment(Qt::AlignHCenter);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton* plan = buttons->addButton(tr("Plan"), QDialogButtonBox::AcceptRole);
    QFont bold = plan->font();
    bold.setBold(true);
    plan->setFont(bold);
    plan->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { closeSheet(); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { confirm(); });
    layout->addWidget(buttons);
}

// The first selectable day follows the clock each time the sheet shows; the
// selection keeps its value.
void PlanAheadPickerSheet::showEvent(QShowEvent* event) {
    const QDate selected = m_calendar->selectedDate();
    m_calendar->setMinimumDate(m_firstDay());
    if (selected.isValid() && selected != m_calendar->selectedDate())
        m_calendar->setSelectedDate(selected);
    QWidget::showEvent(event);
}

void PlanAheadPickerSheet::confirm() {
    const QString key =
        QLocale::c().toString(m_calendar->selectedDate(), QStringLiteral("yyyy-MM-dd"));
    emit dayConfirmed(key);
    closeSheet();
}

void PlanAheadPickerSheet::closeSheet() {
    if (QWidget* sheet = SheetOverlay::sheetOf(this); sheet && sheet != this)
        sheet->close();
}
