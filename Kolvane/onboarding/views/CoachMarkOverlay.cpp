/*
 * Dims the window around a target and places an arrow and a bubble under it. layout() is the
 * single source of positions: placeBubble() uses it to move the bubble and paintEvent() to draw
 * the cut-out and arrow, so both agree on the same target frame. A new frame or a new size runs
 * placeBubble() again. Clicks on the dim, the button and Escape all end in dismiss(), which only
 * emits the signal; the overlay stays up until its owner removes it.
 */
#include "onboarding/views/CoachMarkOverlay.h"

#include "onboarding/views/FunnelText.h"
#include "ui/Appearance.h"
#include "ui/CapsulePath.h"
#include "ui/KeyboardPolicy.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/ShadowStyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Accepts mouse presses itself because an ignored press would travel up to the overlay and dismiss
// the tip.
class Bubble : public QWidget {
public:
    explicit Bubble(QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("CoachMarkBubble"));
        auto shadow = [this] {
            ShadowStyle{ThemedColor::black(0.2), 10, QPointF(0, 4)}.apply(this);
        };
        shadow();
        Appearance::current().followColorScheme(this, shadow);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(PulsePalette::color(PulseColor::PulseLine), 1));
        painter.setBrush(PulsePalette::color(PulseColor::PulseBg));
        // A one-pixel pen is centred on its path, so the half-pixel inset puts the outline on
        // whole pixels inside the widget instead of having its outer half cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
    // Taps on the bubble itself do nothing.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
};

class CapsuleButton : public QAbstractButton {
public:
    CapsuleButton(const QString& text, QWidget* parent)
        : QAbstractButton(parent) {
        setText(text);
        setAccessibleName(text);
        // Uses the overlay's translation context, since this class has no Q_OBJECT and so no
        // context of its own.
        setAccessibleDescription(CoachMarkOverlay::tr("Closes the tip."));
        setCursor(Qt::PointingHandCursor);
        setFont(PulseFont::makeSystem(17, PulseFont::semibold));
    }
    QSize sizeHint() const override {
        // Leaves 16 on the left and right of the text and 8 above and below: text measuring 60 by
        // 20 gives a button of 92 by 36.
        return {fontMetrics().horizontalAdvance(text()) + 32, fontMetrics().height() + 16};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(capsule(QRectF(rect())), PulsePalette::color(PulseColor::PulseBlue));
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

QRectF CoachMarkOverlay::Geometry::arrowRect() const {
    return {arrowCenterX - arrowWidth / 2, arrowTop, arrowWidth, arrowHeight};
}

// For a target at (100, 200) sized 40 by 40, an overlay 400 wide and a bubble of 320 by 120, the
// hole is (94, 194) sized 52 by 52 and the arrow starts at 246 + 4 = 250, centred on 120. The
// bubble's centre may lie between 174 and 226, so x is 174, and y is 250 + 10 + 8 + 60 = 328.
CoachMarkOverlay::Geometry CoachMarkOverlay::layout(const QRectF& targetFrame,
                                                    const QSizeF& overlaySize,
                                                    const QSizeF& bubbleSize) {
    const qreal W = overlaySize.width();
    Geometry g;
    // The inset is negative, so the hole grows by 6 on each side of the target.
    g.hole = targetFrame.adjusted(cutoutInset, cutoutInset, -cutoutInset, -cutoutInset);
    g.arrowTop = g.hole.bottom() + 4;
    const qreal arrowLow = bubbleSideInset + arrowWidth;
    const qreal arrowHigh = W - bubbleSideInset - arrowWidth;
    // In a window narrower than 56 the low bound wins.
    g.arrowCenterX = std::max(arrowLow, std::min(g.hole.center().x(), arrowHigh));
    const qreal w = bubbleSize.width() > 0 ? bubbleSize.width() : bubbleMaxWidth;
    const qreal low = bubbleSideInset + w / 2;
    const qreal high = W - bubbleSideInset - w / 2;
    // Once both side insets no longer fit, the bubble is centred instead: at W = 340 and w = 320,
    // low is 174 and high is 166, so x is 170.
    const qreal x = high < low ? W / 2 : std::max(low, std::min(g.hole.center().x(), high));
    // Always under the target, even where it leaves the window.
    const qreal y = g.arrowTop + arrowHeight + bubbleGap + bubbleSize.height() / 2;
    g.bubbleCenter = {x, y};
    return g;
}

CoachMarkOverlay::CoachMarkOverlay(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields)) {
    setObjectName(QStringLiteral("CoachMarkOverlay"));
    setAccessibleName(tr("Dismiss tip"));
    Appearance::current().followColorScheme(this);
    m_bubble = new Bubble(this);
    auto* column = new QVBoxLayout(m_bubble);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    // Without a title the message becomes the bubble's first row, with no gap left above it.
    if (m_fields.title) {
        auto* title = new PulseLabel(*m_fields.title, m_bubble);
        title->setFont(PulseFont::makeSystem(17, PulseFont::semibold));
        title->setColor(PulseColor::PulseInk);
        column->addWidget(title);
    }
    column->addWidget(funnelLabel(m_fields.message, PulseFont::regular14(), PulseColor::PulseInk,
                                  Qt::AlignLeft, m_bubble));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 4, 0, 0);
    row->addStretch(1);
    m_cta = new CapsuleButton(m_fields.ctaLabel, m_bubble);
    row->addWidget(m_cta);
    column->addLayout(row);
    connect(m_cta, &QAbstractButton::clicked, this, &CoachMarkOverlay::dismiss);
    // Return presses the button wherever the focus is in the tip.
    KeyboardPolicy::setPrimaryAction(this, m_cta);
    // Tab stays on the tip while it shows, as the clicks do.
    KeyboardPolicy::setFocusLayer(this);
}

void CoachMarkOverlay::setTargetFrame(const QRectF& frame) {
    // QRectF compares with a small tolerance, so rounding noise in the frame causes no new
    // placement or repaint.
    if (frame == m_fields.targetFrame)
        return;
    m_fields.targetFrame = frame;
    // Moving the bubble does not redraw the hole and arrow, which the overlay paints itself, hence
    // the update() after it.
    placeBubble();
    update();
}

CoachMarkOverlay::Geometry CoachMarkOverlay::geometryNow() const {
    return layout(m_fields.targetFrame, size(), m_bubble->size());
}

void CoachMarkOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeBubble();
}

void CoachMarkOverlay::placeBubble() {
    // The lower limit of 1 keeps the width from reaching 0, which layout() would take as not yet
    // measured. An overlay 300 wide gets a bubble 300 wide, edge to edge.
    const int width = int(std::min(bubbleMaxWidth, qreal(std::max(this->width(), 1))));
    const int height = m_bubble->layout()->hasHeightForWidth()
                           ? m_bubble->layout()->heightForWidth(width)
                           : m_bubble->sizeHint().height();
    // The resize has to come before geometryNow(), which reads the bubble's size to work out its
    // centre.
    m_bubble->resize(width, height);
    const Geometry g = geometryNow();
    m_bubble->move(qRound(g.bubbleCenter.x() - width / 2.0),
                   qRound(g.bubbleCenter.y() - height / 2.0));
}

void CoachMarkOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Geometry g = geometryNow();
    QPainterPath scrim;
    // With this rule an area covered by both the outer rectangle and the hole is left unfilled,
    // which is what cuts the hole out.
    scrim.setFillRule(Qt::OddEvenFill);
    const QRectF bounds(rect());
    scrim.addRect(bounds);
    // Clipping lets a target that is partly outside still get rounded corners at the window's
    // edge; one fully outside leaves an unbroken dim.
    const QRectF hole = g.hole.intersected(bounds);
    if (!hole.isEmpty())
        scrim.addRoundedRect(hole, cutoutRadius, cutoutRadius);
    painter.fillPath(scrim, QColor(0, 0, 0, qRound(255 * scrimOpacity)));
    QPainterPath arrow;
    const QRectF box = g.arrowRect();
    // The tip is at the top, pointing at the target. With arrowTop 250 and centre 120, it runs
    // from (120, 250) down to a base between 113 and 127 at y = 260.
    arrow.moveTo(box.center().x(), box.top());
    arrow.lineTo(box.right(), box.bottom());
    arrow.lineTo(box.left(), box.bottom());
    arrow.closeSubpath();
    painter.fillPath(arrow, PulsePalette::color(PulseColor::PulseInk));
}

void CoachMarkOverlay::mousePressEvent(QMouseEvent* event) {
    event->accept();
    dismiss();
}

void CoachMarkOverlay::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The dim takes every click, so the keys are the tip's too. As a focus
    // layer, it gives the focus back to the control under it that had it
    // when it goes.
    if (!isAncestorOf(QApplication::focusWidget()))
        m_cta->setFocus(Qt::OtherFocusReason);
}

void CoachMarkOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) {
        // The base class ignores a key it has no use for, so the key goes on to the parent widget.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    dismiss();
}

void CoachMarkOverlay::dismiss() {
    emit dismissed();
}
