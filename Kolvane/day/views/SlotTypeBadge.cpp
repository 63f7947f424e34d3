/*
 * Draws a slot type as a small coloured capsule. derive() maps the type to its text and colour,
 * and both the size hint and the painting go through it and through badgeFont(), so the measured
 * width fits the text that is drawn. Only the raw type is stored.
 */
#include "day/views/SlotTypeBadge.h"

#include "ui/Appearance.h"
#include "ui/CapsulePath.h"
#include "ui/PulseFont.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

QFont badgeFont() {
    QFont font = PulseFont::makeSystemVariant(9, QFont::Bold, PulseFont::Variant::monospaced);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return font;
}

} // namespace

SlotTypeBadge::Display SlotTypeBadge::derive(const QString& slotType) {
    // The fallback for a type that matches none of the names below, an empty one included.
    ThemedColor color = PulseColor::PulseInkMute;
    if (slotType == QLatin1String("checkup"))
        color = PulseColor::PulseBlue;
    else if (slotType == QLatin1String("training"))
        color = PulseColor::PulseWarn;
    else if (slotType == QLatin1String("meal"))
        color = PulseColor::PulseGood;
    return {slotType.toUpper(), color};
}

SlotTypeBadge::SlotTypeBadge(QString slotType, QWidget* parent)
    : QWidget(parent)
    , m_slotType(std::move(slotType)) {
    setObjectName(QStringLiteral("SlotTypeBadge"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A decoration: the row that holds it names the slot.
    setAccessibleName(QString());
    setFocusPolicy(Qt::NoFocus);
    Appearance::current().followColorScheme(this);
}

void SlotTypeBadge::setSlotType(const QString& slotType) {
    if (slotType == m_slotType)
        return;
    m_slotType = slotType;
    // The width depends on the text, so the layout has to ask for the size again before a repaint
    // is enough.
    updateGeometry();
    update();
}

QSize SlotTypeBadge::sizeHint() const {
    const QFontMetricsF metrics(badgeFont());
    // Leaves 8 px on either side and 3 px above and below: a text 41.3 px wide gives 42 + 16 = 58.
    return {qCeil(metrics.horizontalAdvance(derive(m_slotType).text)) + 16,
            qCeil(metrics.height()) + 6};
}

void SlotTypeBadge::paintEvent(QPaintEvent*) {
    const Display d = derive(m_slotType);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(capsule(QRectF(rect())), d.color.opacity(0.14).resolve());
    painter.setFont(badgeFont());
    painter.setPen(d.color.resolve());
    painter.drawText(rect(), Qt::AlignCenter, d.text);
}
