/*
 * Paints a bolt symbol on a filled disc and gives the widget a shadow. Size and shadow are
 * properties of the widget, set outside painting, while disc and symbol are resolved at each
 * paint. A change of fields therefore has to do both: apply the display and repaint.
 */
#include "ui/BoltAvatar.h"

#include "ui/TemplateImage.h"

#include <QPainter>

BoltAvatar::Display BoltAvatar::derive(const Fields& fields) {
    const int side = qRound(fields.size);
    return Display{
        QSize(side, side),
        PulseColor::PulseBlue,
        QStringLiteral("bolt.fill"),
        fields.iconSize,
        ThemedColor::white(),
        ShadowStyle{fields.glow ? ThemedColor(PulseColor::PulseBlue, 0.3) : ThemedColor::clear(),
                    12, QPointF(0, 0)},
    };
}

BoltAvatar::BoltAvatar(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(fields) {
    applyDisplay();
    // A repaint alone would not apply the shadow again, so a scheme change runs this first.
    Appearance::current().followColorScheme(this, [this] { applyDisplay(); });
}

void BoltAvatar::setFields(const Fields& fields) {
    m_fields = fields;
    applyDisplay();
    update();
}

void BoltAvatar::applyDisplay() {
    const Display shown = display();
    setFixedSize(shown.size);
    shown.shadow.apply(this);
}

QSize BoltAvatar::sizeHint() const {
    return display().size;
}

void BoltAvatar::paintEvent(QPaintEvent*) {
    const Display shown = display();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shown.circle.resolve());
    painter.drawEllipse(QRectF(rect()));
    TemplateImage::paintSymbol(painter, shown.symbol, QRectF(rect()).center(),
                               shown.symbolPointSize, shown.symbolColor.resolve());
}
