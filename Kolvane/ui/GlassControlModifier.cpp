/*
 * Paints a tinted, outlined background behind a hosted widget. GlassControl lays its content over
 * itself and passes its whole rectangle to the modifier, which gets the outline from GlassShape
 * and uses that one path for fill, sheen and border, so the three line up.
 */
#include "ui/GlassControlModifier.h"

#include "ui/Appearance.h"
#include "ui/CapsulePath.h"
#include "ui/PulsePalette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

QPainterPath GlassShape::path(const QRectF& rect) const {
    QPainterPath path;
    switch (kind) {
    case Kind::circle: {
        // The shorter side sets the diameter: in a 60x40 rect the circle is 40 across and starts
        // 10 from the left.
        const qreal side = std::min(rect.width(), rect.height());
        path.addEllipse(
            QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side));
        break;
    }
    case Kind::capsule:
        // The leading :: is needed, as the plain name would find the static GlassShape::capsule()
        // instead.
        path = ::capsule(rect);
        break;
    case Kind::roundedRectangle:
        path.addRoundedRect(rect, cornerRadius, cornerRadius);
        break;
    }
    return path;
}

void GlassControlModifier::paint(QPainter& painter, const QRectF& rect) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal inset = lineWidth / 2;
    const QPainterPath outline = shape.path(rect.adjusted(inset, inset, -inset, -inset));

    painter.fillPath(outline, ThemedColor(PulseColor::PulseGlassTint).resolve());
    const bool dark = Appearance::current().colorScheme() == ColorScheme::dark;
    QLinearGradient sheen(rect.topLeft(), rect.bottomLeft());
    sheen.setColorAt(0, QColor(255, 255, 255, dark ? 26 : 90));
    // The white fades out just past the middle, and the rest below stays at zero alpha.
    sheen.setColorAt(0.55, QColor(255, 255, 255, 0));
    painter.fillPath(outline, sheen);

    QPen border(ThemedColor(PulseColor::PulseGlassBorder).resolve(), lineWidth, Qt::SolidLine,
                Qt::FlatCap, Qt::MiterJoin);
    border.setMiterLimit(10);
    // Stroked last, so that the fills do not cover the inner half of the border.
    painter.strokePath(outline, border);
    painter.restore();
}

QWidget* GlassControlModifier::apply(QWidget* content, QWidget* parent) const {
    return new GlassControl(content, *this, parent);
}

GlassControl::GlassControl(QWidget* content, GlassControlModifier modifier, QWidget* parent)
    : QWidget(parent)
    , m_modifier(modifier) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    Appearance::current().followColorScheme(this);
}

void GlassControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_modifier.paint(painter, rect());
}
