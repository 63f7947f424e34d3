/*
 * Paints the rounded frame that up-next cards sit in and gives their owner a column layout to
 * fill. The colour and paint functions are static and need no widget; paintEvent only hands them
 * its own rectangle and the stored accent.
 */
#include "day/views/UpNextCardStyle.h"

#include "day/views/DayPainting.h"
#include "ui/Appearance.h"

#include <QPainter>
#include <QVBoxLayout>

UpNextCardStyle::Colors UpNextCardStyle::colors(SlotAccent accent) {
    switch (accent) {
    case SlotAccent::green:
        return {ThemedColor(PulseColor::PulseGood, 0.1), ThemedColor(PulseColor::PulseGood, 0.5)};
    case SlotAccent::blue:
        // Blue leaves the switch for the return below, so a value outside the enum also gets the
        // blue colours.
        break;
    }
    return {PulseColor::PulseBg, PulseColor::PulseBlueDeep};
}

void UpNextCardStyle::paint(QPainter& painter, const QRectF& rect, SlotAccent accent) {
    const Colors c = colors(accent);
    DayPainting::card(painter, rect, radius, c.fill, c.stroke);
}

UpNextCardStyle::UpNextCardStyle(SlotAccent accent, QWidget* parent)
    : QWidget(parent)
    , m_accent(accent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_content = new QVBoxLayout(this);
    m_content->setContentsMargins(padding, padding, padding, padding);
    m_content->setSpacing(12);
    m_content->setAlignment(Qt::AlignTop);
    Appearance::current().followColorScheme(this);
}

void UpNextCardStyle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_accent);
}
