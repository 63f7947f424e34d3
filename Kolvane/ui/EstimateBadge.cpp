/*
 * Sizes and paints a small capsule tag from one text and one colour. Measuring and painting share
 * textFont and shownText, so the width asked for suits the text drawn, and the fixed size policy
 * makes layouts keep to it.
 */
#include "ui/EstimateBadge.h"

#include "ui/Appearance.h"
#include "ui/CapsulePath.h"
#include "ui/PulseFont.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {
constexpr qreal horizontalInset = 8;
constexpr qreal verticalInset = 3;
} // namespace

QFont EstimateBadge::textFont() {
    QFont font = PulseFont::makeSystem(9, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return font;
}

EstimateBadge::EstimateBadge(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_fields.text);
    Appearance::current().followColorScheme(this);
}

void EstimateBadge::setFields(const Fields& fields) {
    m_fields = fields;
    setAccessibleName(m_fields.text);
    // A new text can change the size hint; update alone would repaint at the old size.
    updateGeometry();
    update();
}

QSize EstimateBadge::sizeHint() const {
    const QFontMetricsF metrics(textFont());
    // Rounded up so the text is not squeezed: an advance of 40.3 plus 16 of insets makes 56.3,
    // hence 57 pixels.
    return {int(std::ceil(metrics.horizontalAdvance(shownText()) + 2 * horizontalInset)),
            int(std::ceil(metrics.height() + 2 * verticalInset))};
}

void EstimateBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(capsule(QRectF(rect())), m_fields.color.opacity(0.14).resolve());
    painter.setFont(textFont());
    painter.setPen(m_fields.color.resolve());
    painter.drawText(QRectF(rect()), Qt::AlignCenter, shownText());
}
