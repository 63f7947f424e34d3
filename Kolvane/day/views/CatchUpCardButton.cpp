/*
 * Paints the catch-up cards' buttons itself instead of leaving them to a style. The look given at
 * construction decides the height, whether a spinner exists and which branch of paintEvent runs.
 * The setters store a value and schedule a repaint, and paintEvent reads it back along with the
 * text. The spinner is a child widget: resizeEvent centres it, setBusy shows it, and paintEvent
 * leaves the title out to make room for it.
 */
#include "day/views/CatchUpCardButton.h"

#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"

#include <QPainter>
#include <QPainterPath>

namespace {

int heightOf(CatchUpCardButton::Look look) {
    switch (look) {
    case CatchUpCardButton::Look::primary:
        return 52;
    case CatchUpCardButton::Look::secondary:
        return 46;
    case CatchUpCardButton::Look::skip:
        return 38;
    }
    return 38;
}

} // namespace

CatchUpCardButton::CatchUpCardButton(Look look, const QString& title, QWidget* parent,
                                     ThemedColor fill)
    : QAbstractButton(parent)
    , m_look(look)
    , m_fill(fill) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A caller may fix another height afterwards, as the sheet does for its batch button; sizeHint
    // still reports the look's own height.
    setFixedHeight(heightOf(look));
    // With the other looks m_spinner stays null, so setBusy changes only the flag there and the
    // title stays.
    if (look == Look::primary) {
        m_spinner = new ActivitySpinner(ThemedColor::white(), 1.0, this);
        m_spinner->hide();
    }
    Appearance::current().followColorScheme(this);
}

void CatchUpCardButton::setBusy(bool busy) {
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (m_spinner)
        m_spinner->setVisible(busy);
    update();
}

void CatchUpCardButton::setFillOpacity(qreal opacity) {
    if (qFuzzyCompare(opacity, m_fillOpacity))
        return;
    m_fillOpacity = opacity;
    update();
}

QSize CatchUpCardButton::sizeHint() const {
    return {200, heightOf(m_look)};
}

QSize CatchUpCardButton::minimumSizeHint() const {
    return {60, heightOf(m_look)};
}

void CatchUpCardButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    if (m_spinner) {
        const QSize size = m_spinner->sizeHint();
        m_spinner->setGeometry(
            QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    }
}

void CatchUpCardButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A one-wide outline is centred on its path, so the half-pixel inset keeps it inside the
    // widget: 200 by 46 gives a path from 0.5 to 199.5 across.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(area, 14, 14);
    // Only a disabled skip gets 0.5.
    const qreal dim = isEnabled() || m_look != Look::skip ? 1.0 : 0.5;
    switch (m_look) {
    case Look::primary: {
        painter.fillPath(shape, m_fill.opacity(m_fillOpacity).resolve());
        if (!m_busy) {
            painter.setFont(PulseFont::heavy17());
            painter.setPen(Qt::white);
            painter.drawText(rect(), Qt::AlignCenter, text());
        }
        break;
    }
    case Look::secondary:
        painter.setPen(QPen(PulsePalette::color(PulseColor::PulseLine), 1));
        painter.drawPath(shape);
        painter.setFont(PulseFont::heavy15());
        painter.setPen(PulsePalette::color(PulseColor::PulseInk));
        painter.drawText(rect(), Qt::AlignCenter, text());
        break;
    case Look::skip:
        painter.setOpacity(dim);
        painter.setFont(PulseFont::regular14());
        painter.setPen(PulsePalette::color(PulseColor::PulseInkSoft));
        painter.drawText(rect(), Qt::AlignCenter, text());
        break;
    }
}
