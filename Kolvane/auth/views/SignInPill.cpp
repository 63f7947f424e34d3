/*
 * Draws a capsule around wrapped text and animates its entrance. The layout, through the size
 * hints, and the painting both measure the text with textBounds, so the capsule fits the lines
 * that are drawn. The entrance drives m_progress from 0 to 1, and paintEvent turns that into
 * opacity and scale.
 */
#include "auth/views/SignInPill.h"

#include "ui/CapsulePath.h"
#include "ui/PulseFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Stands in for an unlimited width or height when measuring text, so sizeHint gets the width of
// the unwrapped lines.
constexpr int kUnbounded = 100000;
constexpr int kEntranceMs = 200;

} // namespace

SignInPill::SignInPill(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields)) {
    AccessibleElement::installFactory();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Read from the member, since `fields` has already been moved from.
    setAccessibleName(m_fields.text);
    m_entrance.setDuration(kEntranceMs);
    m_entrance.setEasingCurve(QEasingCurve::OutCubic);
    m_entrance.setStartValue(0.0);
    m_entrance.setEndValue(1.0);
    connect(&m_entrance, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toReal();
        update();
    });
    Appearance::current().followColorScheme(this);
}

void SignInPill::setFields(const Fields& fields) {
    if (fields == m_fields)
        return;
    m_fields = fields;
    setAccessibleName(m_fields.text);
    // The size hints depend on the text, so the layout has to ask for them again.
    updateGeometry();
    update();
}

void SignInPill::appear() {
    show();
    if (Appearance::current().reduceMotion()) {
        m_progress = 1.0;
        update();
        return;
    }
    // Set back before the animation starts, so no frame shows the pill at its old progress. A
    // running animation ignores start(), hence the stop() first.
    m_progress = 0.0;
    m_entrance.stop();
    m_entrance.start();
}

// Measures the text wrapped inside `width` less both insets. The space is held to at least 1, so a
// width under 33 still gives a valid rectangle.
QRectF SignInPill::textBounds(qreal width) const {
    const qreal available = std::max<qreal>(1, width - 2 * horizontalInset);
    return QFontMetricsF(PulseFont::regular14())
        .boundingRect(QRectF(0, 0, available, kUnbounded), Qt::TextWordWrap | Qt::AlignHCenter,
                      m_fields.text);
}

QSize SignInPill::sizeHint() const {
    const QRectF text = textBounds(kUnbounded);
    // Rounded up so the text does not wrap at its own preferred width: text 120.4 wide gives 153,
    // which leaves 121 for it.
    const int width = int(std::ceil(text.width() + 2 * horizontalInset));
    return {width, heightForWidth(width)};
}

QSize SignInPill::minimumSizeHint() const {
    const int width = 2 * horizontalInset + 40;
    return {width, heightForWidth(width)};
}

int SignInPill::heightForWidth(int width) const {
    return int(std::ceil(textBounds(width).height() + 2 * verticalInset));
}

void SignInPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The capsule hugs its text and stays centred in the width it is given.
    const QRectF text = textBounds(width());
    // Text 120.4 wide in a 400-wide widget gives a pill of 153, starting at x = 123.5.
    const qreal pillWidth = std::min<qreal>(width(), std::ceil(text.width()) + 2 * horizontalInset);
    QRectF bounds((width() - pillWidth) / 2, 0, pillWidth, height());

    painter.setOpacity(m_progress);
    const qreal scale = 0.95 + 0.05 * m_progress;
    const QPointF center = bounds.center();
    // Moving the centre to the origin and back makes the pill grow from its middle; at half
    // progress the scale is 0.975.
    painter.translate(center);
    painter.scale(scale, scale);
    painter.translate(-center);

    painter.fillPath(capsule(bounds), m_fields.fill.resolve());
    painter.setFont(PulseFont::regular14());
    painter.setPen(m_fields.textColor.resolve());
    painter.drawText(
        bounds.adjusted(horizontalInset, verticalInset, -horizontalInset, -verticalInset),
        Qt::TextWordWrap | Qt::AlignCenter, m_fields.text);
}
