/*
 * Shows one of two states as a symbol and a word in a capsule and hands clicks to its owner. The
 * chip never flips isPublic itself: a click runs toggle, which calls onToggle, and the look
 * changes when the owner answers with setFields. That call starts a crossfade from m_previous to
 * the state derived from m_fields, with m_fade as the mix that paintEvent reads.
 */
#include "ui/VisibilityChip.h"

#include "platform/Haptics.h"
#include "ui/CapsulePath.h"
#include "ui/FocusRing.h"
#include "ui/PulseFont.h"
#include "ui/TemplateImage.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

QFont VisibilityChip::textFont() {
    return PulseFont::makeSystem(12, PulseFont::semibold);
}

VisibilityChip::Display VisibilityChip::derive(const Fields& fields) {
    return Display{
        fields.isPublic ? QStringLiteral("globe") : QStringLiteral("lock.fill"),
        fields.isPublic ? QCoreApplication::translate("VisibilityChip", "Public")
                        : QCoreApplication::translate("VisibilityChip", "Private"),
        fields.isPublic ? ThemedColor(PulseColor::PulseBlue)
                        : ThemedColor(PulseColor::PulseInkMute),
        fields.isEnabled ? 1.0 : 0.5,
        QCoreApplication::translate("VisibilityChip", "Visibility"),
        fields.isPublic
            ? QCoreApplication::translate("VisibilityChip", "Public, visible to everyone")
            : QCoreApplication::translate("VisibilityChip", "Private, visible only to you"),
        QCoreApplication::translate("VisibilityChip", "Click to change"),
    };
}

VisibilityChip::VisibilityChip(Fields fields, QWidget* parent)
    : QAbstractButton(parent)
    , m_fields(std::move(fields))
    , m_animation(new QVariantAnimation(this)) {
    AccessibleElement::installFactory();
    m_animation->setDuration(150);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_fade = v.toDouble();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, &VisibilityChip::toggle);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_previous = display();
    // Passing the chip's own m_fields counts as no change, so this sets the enabled state and
    // accessible texts without starting a fade. m_animation must exist by now, since setFields
    // stops it.
    setFields(m_fields);
    Appearance::current().followColorScheme(this);
}

void VisibilityChip::setFields(const Fields& fields) {
    // Taken before m_fields is overwritten, because display() derives from it and the fade needs
    // the old look.
    const Display before = display();
    const bool changed = fields.isPublic != m_fields.isPublic;
    m_fields = fields;
    const Display shown = display();
    setEnabled(fields.isEnabled);
    setAccessibleName(shown.accessibleLabel);
    setAccessibleDescription(shown.accessibleHint);
    m_animation->stop();
    // A hidden chip jumps straight to the new state. A call that leaves isPublic as it was also
    // ends a running fade at its final look.
    if (changed && isVisible()) {
        m_previous = before;
        m_fade = 0;
        m_animation->start();
    } else {
        m_fade = 1;
    }
    updateGeometry();
    update();
}

QSize VisibilityChip::sizeHint() const {
    const Display shown = display();
    const QFontMetricsF metrics(textFont());
    const qreal symbol = TemplateImage::symbolBox(symbolPointSize);
    const qreal width =
        horizontalInset * 2 + symbol + spacing + metrics.horizontalAdvance(shown.text);
    const qreal height = verticalInset * 2 + std::max(symbol, metrics.height());
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void VisibilityChip::paintContent(QPainter& painter, const Display& shown, qreal opacity) const {
    if (opacity <= 0)
        return;
    painter.save();
    // Multiplying keeps the dimming set by paintEvent: a disabled chip at 0.5, halfway through the
    // fade, draws each state at 0.25.
    painter.setOpacity(painter.opacity() * opacity);
    const QFont font = textFont();
    const QFontMetricsF metrics(font);
    const qreal symbol = TemplateImage::symbolBox(symbolPointSize);
    const qreal contentWidth = symbol + spacing + metrics.horizontalAdvance(shown.text);
    // Centred by the width of the text passed in, so the outgoing word stays centred although the
    // chip is now sized for the incoming one.
    const qreal left = (width() - contentWidth) / 2;
    const QColor color = shown.color.resolve();
    const qreal middle = height() / 2.0;
    TemplateImage::paintSymbol(painter, shown.symbol, QPointF(left + symbol / 2, middle),
                               symbolPointSize, color);
    painter.setFont(font);
    painter.setPen(color);
    // Puts the middle of the text's ascent and descent on the centre line: ascent 11, descent 3
    // and middle 12 give baseline 16, so the text spans 5 to 19.
    const qreal baseline = middle + (metrics.ascent() - metrics.descent()) / 2;
    painter.drawText(QPointF(left + symbol + spacing, baseline), shown.text);
    painter.restore();
}

void VisibilityChip::paintEvent(QPaintEvent*) {
    const Display shown = display();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(shown.opacity * (isDown() ? 0.7 : 1.0));
    painter.setPen(QPen(ThemedColor(PulseColor::PulseLine).resolve(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(capsule(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)));
    if (FocusRing::shows(this)) {
        painter.setPen(QPen(ThemedColor(PulseColor::PulseBlue, 0.6).resolve(), 1.5));
        painter.drawPath(capsule(QRectF(rect()).adjusted(1, 1, -1, -1)));
    }
    paintContent(painter, m_previous, 1 - m_fade);
    paintContent(painter, shown, m_fade);
}

bool VisibilityChip::hitButton(const QPoint& pos) const {
    // Clicks in the corners outside the capsule don't count. The half pixel tests the centre of
    // the clicked pixel rather than its top-left corner.
    return capsule(QRectF(rect())).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void VisibilityChip::toggle() {
    if (!m_fields.isEnabled)
        return;
    Haptics::impact(HapticImpactStyle::light);
    // A copy: the owner may give the chip new fields from inside the call.
    if (const auto onToggle = m_fields.onToggle)
        onToggle();
}

QStringList VisibilityChip::accessibleActionNames() const {
    return {QAccessibleActionInterface::pressAction()};
}

// click() emits clicked, so an assistive press takes the same path through toggle as the mouse,
// haptic included. The name is ignored because press is the only action offered.
void VisibilityChip::doAccessibleAction(const QString&) {
    if (isEnabled())
        click();
}
