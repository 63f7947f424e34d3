/*
 * Builds the planning sheet around a QCalendarWidget whose day cells are painted here. The
 * calendar itself holds the chosen day: the constructor sets it, showEvent carries it across a new
 * lower bound, and confirm reads it back as text. A cell's look comes from the static dayLook, fed
 * with the calendar's own minimum and selection, while the parts Qt draws take their colours from
 * restyle. That method finds the buttons as children, so it has to run after they are made, and
 * again when the colour scheme changes.
 */
#include "chat/views/PlanAheadPickerSheet.h"

#include "ui/Appearance.h"
#include "ui/FocusRing.h"
#include "ui/KeyboardPolicy.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/SheetOverlay.h"
#include "ui/TemplateImage.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Gives the colour as "#AARRGGBB", a form style sheets accept with its alpha. The result is fixed
// text for the scheme of the moment, which is why restyle has to build its sheets anew when the
// scheme changes.
QString css(PulseColor color) {
    return ThemedColor(color).resolve().name(QColor::HexArgb);
}

// The month grid, each day drawn by the sheet's rules rather than the
// platform's (no red weekends, days it refuses greyed).
class PlanAheadCalendar : public QCalendarWidget {
public:
    using QCalendarWidget::QCalendarWidget;

protected:
    // Replaces the stock cell drawing completely, without calling the base class, so ground, mark
    // and number must all be drawn here. Today comes from the system clock and the lower bound
    // from the calendar's minimum date, so a change to either shows at the next repaint.
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override {
        const PlanAheadPickerSheet::DayLook look = PlanAheadPickerSheet::dayLook(
            date, minimumDate(), selectedDate(), QDate::currentDate(), monthShown());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillRect(rect, ThemedColor(PulseColor::PulseSheet).resolve());
        // The disc is 4 px smaller than the shorter side of the cell, so it stays round and inside
        // it: a cell of 50 by 40 gives a disc 36 wide.
        const qreal side = std::min(rect.width(), rect.height()) - 4;
        const QRectF disc(QPointF(rect.center()) - QPointF(side / 2, side / 2), QSizeF(side, side));
        if (look.fill) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(ThemedColor(*look.fill).resolve());
            painter->drawEllipse(disc);
            // The keyboard's place in the grid, while it moves there.
            const QAbstractItemView* grid = findChild<QAbstractItemView*>();
            // Rectangle and radius grow by the same 2 px, which keeps the ring a circle around the
            // disc: a disc of 36 gets a ring of 40 with radius 20. This branch runs for the
            // selected day alone, as dayLook gives no other day a fill.
            if (grid && grid->hasFocus() && FocusRing::shows(grid))
                FocusRing::paint(*painter, disc.adjusted(-2, -2, 2, 2), side / 2 + 2);
        } else if (look.today) {
            // Today gets an outline unless it is also selected, when the disc takes precedence.
            // The half-pixel inset keeps the 1 px line within the disc's bounds.
            painter->setPen(QPen(ThemedColor(PulseColor::PulseLine).resolve(), 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
        }
        QFont font = look.selected ? PulseFont::heavy14() : PulseFont::regular14();
        // Refused days of the shown month are struck through; those of a neighbouring month are
        // just drawn in quiet ink. With tomorrow as the first day, today is therefore both
        // outlined and struck through.
        font.setStrikeOut(!look.enabled && !look.otherMonth);
        painter->setFont(font);
        painter->setPen(look.selected ? QColor(Qt::white) : ThemedColor(look.ink).resolve());
        painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
        // The calendar hands over its own painter, so the pen, brush, font and antialiasing set
        // here must not leak into what it draws next.
        painter->restore();
    }
};

} // namespace

// Works from its arguments alone, so the rules can be checked without a calendar. Selection needs
// an enabled day and wins over quiet ink. With 10 June as first and selected day and June shown, 9
// June is disabled and quiet, 10 June gets the blue fill, and 1 July can be picked but is quiet.
// An invalid first day sets no lower bound.
PlanAheadPickerSheet::DayLook PlanAheadPickerSheet::dayLook(QDate date, QDate firstDay,
                                                            QDate selected, QDate today,
                                                            int shownMonth) {
    DayLook look;
    look.enabled = !firstDay.isValid() || date >= firstDay;
    look.otherMonth = date.month() != shownMonth;
    look.today = date == today;
    look.selected = look.enabled && date == selected;
    if (look.selected)
        look.fill = PulseColor::PulseBlue;
    else if (!look.enabled || look.otherMonth)
        look.ink = PulseColor::PulseInkQuiet;
    return look;
}

// The callable is invoked during construction, so it must not be empty: calling an empty
// std::function throws. It is kept as a member because showEvent asks it again.
PlanAheadPickerSheet::PlanAheadPickerSheet(std::function<QDate()> firstDay, QWidget* parent)
    : QWidget(parent)
    , m_firstDay(std::move(firstDay))
    , m_calendar(new PlanAheadCalendar(this)) {
    setWindowTitle(tr("Plan ahead"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    m_calendar->setAccessibleName(tr("Plan a future day"));
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    m_calendar->setGridVisible(false);
    // Rows tall enough for a day's disc, not the stock grid's squeezed ones.
    m_calendar->setMinimumSize(360, 300);
    const QDate tomorrow = m_firstDay();
    m_calendar->setMinimumDate(tomorrow);
    m_calendar->setSelectedDate(tomorrow);
    // The calendar's month arrows carry no text: name them for the keyboard
    // and assistive technology.
    if (auto* previous =
            m_calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth")))
        previous->setAccessibleName(tr("Previous month"));
    // These object names belong to Qt's own navigation buttons. Where a lookup finds nothing it
    // returns null and the step is skipped, so the calendar still works, just without the name or
    // the icon.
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
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("planAheadCancel"));
    auto* plan = new QPushButton(tr("Plan"), this);
    plan->setObjectName(QStringLiteral("planAheadPlan"));
    for (QPushButton* button : {cancel, plan}) {
        // Inside a QDialog an auto-default button can take the Enter key for itself. With that off
        // on both, Enter is left to the primary action set below.
        button->setAutoDefault(false);
        button->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(button);
    }
    connect(cancel, &QAbstractButton::clicked, this, [this] { closeSheet(); });
    connect(plan, &QAbstractButton::clicked, this, [this] { confirm(); });
    KeyboardPolicy::setPrimaryAction(this, plan);
    layout->addLayout(buttons);
    restyle();
    // Style sheets, text formats and arrow icons hold colours already resolved, so a repaint would
    // not renew them; the whole of restyle has to run again.
    Appearance::current().followColorScheme(this, [this] { restyle(); });
}

// The app's palette and type on every part of the calendar: its month bar,
// the day names, the grid and the year box; the buttons as the app's.
void PlanAheadPickerSheet::restyle() {
    const QString ground = css(PulseColor::PulseSheet);
    const QString ink = css(PulseColor::PulseInk);
    const QString surface = css(PulseColor::PulseSurface2);
    const QString line = css(PulseColor::PulseLine);
    const QString accent = css(PulseColor::PulseBlue);
    // On the calendar and the buttons only: the sheet itself keeps the
    // panel's background.
    m_calendar->setStyleSheet(
        QStringLiteral(
            "QWidget#qt_calendar_navigationbar { background: %1; }"
            "QToolButton { color: %2; background: transparent; border: none;"
            "  border-radius: 8px; padding: 4px 8px; font-weight: 700; font-size: 15px; }"
            "QToolButton:hover { background: %3; }"
            "QToolButton::menu-indicator { image: none; width: 0; }"
            "QMenu { background: %1; color: %2; }"
            "QSpinBox { background: %3; color: %2; border: 1px solid %4;"
            "  border-radius: 6px; selection-background-color: %5; }"
            "QAbstractItemView { background: %1; color: %2; border: none;"
            "  selection-background-color: %5; outline: 0; }")
            .arg(ground, ink, surface, line, accent));
    // The search covers every push button below the sheet, and one that is not named planAheadPlan
    // gets the secondary look. A new button therefore needs no styling of its own, but renaming
    // Plan would cost it the accent fill.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        const bool primary = button->objectName() == QStringLiteral("planAheadPlan");
        // An accent border would vanish against Plan's accent fill, so its focus border takes the
        // ink colour and Cancel's the accent. Plan's hover colour equals its fill, so only Cancel
        // changes under the pointer.
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                           "  border-radius: 12px; padding: 8px 18px; min-width: 64px;"
                           "  font-weight: 700; font-size: 14px; }"
                           "QPushButton:hover { background: %3; }"
                           "QPushButton:focus { border: 2px solid %4; }")
                .arg(primary ? accent : surface, primary ? QStringLiteral("#ffffff") : ink,
                     primary ? accent : line, primary ? ink : accent));
    }
    QTextCharFormat header;
    header.setForeground(ThemedColor(PulseColor::PulseInkMute).resolve());
    header.setBackground(ThemedColor(PulseColor::PulseSheet).resolve());
    header.setFont(PulseFont::bold11());
    m_calendar->setHeaderTextFormat(header);
    // The day names alike, weekend or not.
    QTextCharFormat plain;
    plain.setForeground(ThemedColor(PulseColor::PulseInkMute).resolve());
    // QCalendarWidget marks Saturday and Sunday in red through these per-day formats. Setting all
    // seven replaces that default; the day cells are unaffected, as paintCell does not read the
    // formats.
    for (Qt::DayOfWeek day : {Qt::Monday, Qt::Tuesday, Qt::Wednesday, Qt::Thursday, Qt::Friday,
                              Qt::Saturday, Qt::Sunday})
        m_calendar->setWeekdayTextFormat(day, plain);
    const QColor arrowInk = ThemedColor(PulseColor::PulseInk).resolve();
    const auto arrow = [&](const QImage& image) { return QIcon(QPixmap::fromImage(image)); };
    const QImage left =
        TemplateImage::render(TemplateImage::symbolPath(QStringLiteral("chevron.left")),
                              QSizeF(14, 14), arrowInk, devicePixelRatioF());
    if (auto* previous =
            m_calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth")))
        previous->setIcon(arrow(left));
    // The right arrow is the left one flipped horizontally, so both share one rendering in the
    // current ink.
    if (auto* next = m_calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth")))
        next->setIcon(arrow(left.mirrored(true, false)));
    m_calendar->update();
    // The cells are painted in the grid's viewport, a widget of its own, so it is asked for a
    // repaint as well.
    if (auto* grid = m_calendar->findChild<QAbstractItemView*>())
        grid->viewport()->update();
}

void PlanAheadPickerSheet::paintEvent(QPaintEvent*) {
    // The sheet's own colour under the calendar, as under every sheet.
    QPainter(this).fillRect(rect(), ThemedColor(PulseColor::PulseSheet).resolve());
}

// The first selectable day follows the clock each time the sheet shows; the
// selection keeps its value.
void PlanAheadPickerSheet::showEvent(QShowEvent* event) {
    // The selection is read first because raising the minimum can move it. Suppose 10 June was
    // chosen: shown again on 5 June, the minimum becomes 6 June and the choice stays. Shown on 12
    // June, the minimum is 13 June and the calendar clamps the selection to that day, even when
    // the old one is set again.
    const QDate selected = m_calendar->selectedDate();
    m_calendar->setMinimumDate(m_firstDay());
    if (selected.isValid() && selected != m_calendar->selectedDate())
        m_calendar->setSelectedDate(selected);
    QWidget::showEvent(event);
}

// The C locale keeps the digits and the layout the same whatever the user's language: 5 March 2031
// gives "2031-03-05". The signal goes out before the sheet is closed, so directly connected
// receivers run while it is still open.
void PlanAheadPickerSheet::confirm() {
    const QString key =
        QLocale::c().toString(m_calendar->selectedDate(), QStringLiteral("yyyy-MM-dd"));
    emit dayConfirmed(key);
    closeSheet();
}

// Closes the enclosing sheet, not this widget. Without one, or when the lookup returns this widget
// itself, nothing happens, so confirm still reports its day but leaves the widget open.
void PlanAheadPickerSheet::closeSheet() {
    if (QWidget* sheet = SheetOverlay::sheetOf(this); sheet && sheet != this)
        sheet->close();
}
