/*
 * Draws a label on a capsule and places a real button at its right end. sizeHint(), paintEvent()
 * and resizeEvent() share one set of measurements and have to change together. A click on the
 * button leaves as removeRequested(); the chip does not remove itself, that is up to the receiver.
 */
#include "profile/views/RemovableChip.h"

#include "ui/CapsulePath.h"
#include "ui/FocusRing.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QPainter>

namespace {

// From left to right: leading, text, gap, button, trailing. A text 50 wide gives 12 + 50 + 8 + 20
// + 8 = 98.
constexpr int leading = 12;
constexpr int trailing = 8;
constexpr int gap = 8;
constexpr int buttonSide = 20;
constexpr int chipHeight = 36;

// The chip's "xmark" button.
class RemoveButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;
    QSize sizeHint() const override { return {buttonSide, buttonSide}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled())
            painter.setOpacity(0.5);
        painter.setPen(
            QPen(PulsePalette::color(PulseColor::PulseInkMute), 1.8, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = QRectF(rect()).center();
        // In a 20 by 20 button the centre is (10, 10), so the cross spans 6.5 to 13.5 both ways.
        const qreal r = 3.5;
        painter.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
        painter.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
        if (FocusRing::shows(this)) {
            painter.setPen(QPen(PulsePalette::color(PulseColor::PulseBlue), 1));
            painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }
};

} // namespace

RemovableChip::RemovableChip(const QString& label, QWidget* parent)
    : QWidget(parent)
    , m_label(label) {
    setObjectName(QStringLiteral("RemovableChip"));
    setAccessibleName(label);
    m_remove = new RemoveButton(this);
    m_remove->setCursor(Qt::PointingHandCursor);
    m_remove->setFocusPolicy(Qt::StrongFocus);
    m_remove->setAccessibleName(tr("Remove %1").arg(label));
    m_remove->setToolTip(m_remove->accessibleName());
    connect(m_remove, &QAbstractButton::clicked, this, &RemovableChip::removeRequested);
    // Fixed in both directions, so layouts that honour the policy keep the chip at its sizeHint().
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize RemovableChip::sizeHint() const {
    // Must measure with the font that paintEvent() draws with, or the label would be cut off or
    // leave a hole.
    const int text = QFontMetrics(PulseFont::regular14()).horizontalAdvance(m_label);
    return {leading + text + gap + buttonSide + trailing, chipHeight};
}

void RemovableChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel of inset keeps the 1 pixel outline wholly inside the widget.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath path = capsule(shape);
    painter.fillPath(path, PulsePalette::color(PulseColor::PulseSurface2));
    painter.strokePath(path, QPen(PulsePalette::color(PulseColor::PulseLine), 1));
    painter.setFont(PulseFont::regular14());
    painter.setPen(PulsePalette::color(PulseColor::PulseInk));
    // The reverse of sizeHint(): at width 98 the text gets 98 - 12 - 8 - 20 - 8 = 50.
    const QRect textRect(leading, 0, width() - leading - gap - buttonSide - trailing, chipHeight);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, m_label);
}

void RemovableChip::resizeEvent(QResizeEvent*) {
    // No layout holds the button, so it is placed by hand. At width 98 it starts at x = 70, which
    // is 8 after the text's end at 62, and y = (36 - 20) / 2 = 8.
    m_remove->setGeometry(width() - trailing - buttonSide, (chipHeight - buttonSide) / 2,
                          buttonSide, buttonSide);
}
