/*
 * Paints the button itself and leaves the busy sign to a child spinner. setBusy flips m_busy and
 * the spinner's visibility together, and paintEvent leaves the title out while m_busy is set.
 * Being busy does not disable the button; callers set that separately.
 */
#include "auth/views/SignInPrimaryButton.h"

#include "ui/ActivitySpinner.h"
#include "ui/PulseFont.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

SignInPrimaryButton::SignInPrimaryButton(const QString& title, QWidget* parent)
    : QAbstractButton(parent)
    , m_spinner(new ActivitySpinner(ThemedColor::white(), 1.0, this)) {
    setText(title);
    setFont(PulseFont::heavy17());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_spinner->hide();
    Appearance::current().followColorScheme(this);
}

void SignInPrimaryButton::setBusy(bool busy) {
    if (busy == m_busy)
        return;
    m_busy = busy;
    m_spinner->setVisible(busy);
    update();
}

QSize SignInPrimaryButton::sizeHint() const {
    // The 48 leaves 24 on each side of the title, so a title 150 wide asks for 198 by 56.
    return {QFontMetrics(font()).horizontalAdvance(text()) + 48, barHeight};
}

QSize SignInPrimaryButton::minimumSizeHint() const {
    return {80, barHeight};
}

// The spinner is in no layout, so it is centred by hand here, hidden or not, and is in place when
// setBusy shows it.
void SignInPrimaryButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    const QSize side = m_spinner->sizeHint();
    m_spinner->setGeometry(
        QRect(QPoint((width() - side.width()) / 2, (height() - side.height()) / 2), side));
}

void SignInPrimaryButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A plain button dims while it cannot be used (a busy one shows its
    // spinner at full strength instead), and a little while pressed.
    painter.setOpacity(m_busy ? 1.0 : !isEnabled() ? 0.45 : isDown() ? 0.8 : 1.0);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(shape, ThemedColor(PulseColor::PulseBlue).resolve());
    // The spinner is a child widget and draws itself over the bar, so only the title has to be
    // left out.
    if (m_busy)
        return;
    painter.setFont(font());
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
