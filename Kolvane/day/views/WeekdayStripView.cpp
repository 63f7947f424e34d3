/*
 * Shows one checkable button per day and keeps the buttons in step with the fields. setFields()
 * and tap() both end in rebuild(), which makes the buttons when there are none and then sets the
 * check and dot of each. A tap asks WeekdayStrip::tapped() for the next selection, stores it and
 * redraws before it emits selected(), so listeners find the strip already up to date.
 */
#include "day/views/WeekdayStripView.h"

#include "day/WeekdayStrip.h"
#include "platform/Haptics.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace {

// One day: its code over a small dot, on a rounded fill when selected.
class WeekdayButton : public QPushButton {
public:
    WeekdayButton(const QString& day, QWidget* parent)
        : QPushButton(day, parent) {
        setCheckable(true);
        setMinimumHeight(40);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(day);
    }
    bool dot = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ThemedColor(PulseColor::PulseBlueBg).resolve());
            painter.drawRoundedRect(box, 8, 8);
        }
        painter.setFont(PulseFont::monoBold9());
        painter.setPen(
            ThemedColor(isChecked() ? PulseColor::PulseInk : PulseColor::PulseInkMute).resolve());
        // In a button 40 high the text box covers 10 to 24 and the dot's centre lies at 27.5,
        // clear of the text.
        const QRectF textBox(0, height() / 2.0 - 10, width(), 14);
        painter.drawText(textBox, Qt::AlignCenter, text());
        if (dot) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ThemedColor(PulseColor::PulseWarn).resolve());
            painter.drawEllipse(QPointF(width() / 2.0, textBox.bottom() + 3.5), 1.5, 1.5);
        }
    }
};

} // namespace

WeekdayStripView::WeekdayStripView(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields)) {
    setObjectName(QStringLiteral("WeekdayStripView"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    Appearance::current().followColorScheme(this);
    rebuild();
}

void WeekdayStripView::setFields(Fields fields) {
    // Must be compared before the move overwrites m_fields. Equal days keep their buttons, and
    // with them the keyboard focus; a different list or order deletes them so that rebuild()
    // starts over.
    const bool sameDays = fields.days == m_fields.days;
    m_fields = std::move(fields);
    if (!sameDays) {
        qDeleteAll(m_buttons);
        m_buttons.clear();
    }
    rebuild();
}

// Finds the button by its text, which is the day code it was made with; null when no button has
// it.
QPushButton* WeekdayStripView::button(const QString& day) const {
    for (QPushButton* button : m_buttons) {
        if (button->text() == day)
            return button;
    }
    return nullptr;
}

void WeekdayStripView::rebuild() {
    if (m_buttons.isEmpty()) {
        for (const QString& day : m_fields.days) {
            auto* button = new WeekdayButton(day, this);
            layout()->addWidget(button);
            connect(button, &QPushButton::clicked, this, [this, day] { tap(day); });
            m_buttons.append(button);
        }
    }
    const QSet<QString> overridden = WeekdayStrip::overriddenDays(m_fields.slotList);
    for (QPushButton* button : m_buttons) {
        // The cast holds because m_buttons is filled only above, with WeekdayButton objects.
        auto* day = static_cast<WeekdayButton*>(button);
        // A click has already toggled the checkable button, so this puts the fields' selection
        // back in charge. An empty selection equals no text and unchecks them all. setChecked()
        // does not emit clicked, so no new tap follows.
        day->setChecked(m_fields.selected == day->text());
        day->dot = overridden.contains(day->text());
        day->update();
    }
}

void WeekdayStripView::tap(const QString& day) {
    Haptics::impact(HapticImpactStyle::light);
    const std::optional<QString> next = WeekdayStrip::tapped(m_fields.selected, day);
    m_fields.selected = next;
    rebuild();
    emit selected(next);
}
