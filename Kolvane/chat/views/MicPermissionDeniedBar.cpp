/*
 * Paints a fixed notice with an icon, a text of one or two lines and a chevron, and reports a
 * click on it as a signal. The widget stores nothing: the size methods and the painting each wrap
 * the text anew for the width at hand. They share one font and the two text insets, which
 * therefore have to change together with the icon and chevron positions in paintEvent().
 */
#include "chat/views/MicPermissionDeniedBar.h"

#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

MicPermissionDeniedBar::MicPermissionDeniedBar(QWidget* parent)
    : QWidget(parent) {
    // The desktop has no settings page for the microphone: a tap looks for
    // one again (the chat hides the bar once one is there).
    setAccessibleName(tr("Microphone access needed. Click to check for a microphone again."));
    setCursor(Qt::PointingHandCursor);
    // Fixed vertically, so the bar takes the height its text needs and does not stretch.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString MicPermissionDeniedBar::text() {
    return tr("Microphone access needed for voice logging.");
}

namespace {

QFont barFont() {
    return PulseFont::makeSystem(14, QFont::Normal);
}

// The text in at most two lines of `width`, the second elided when it runs on.
QStringList wrapped(const QString& text, int width) {
    const QFontMetrics metrics(barFont());
    QStringList lines;
    QString current;
    const QStringList words = text.split(QLatin1Char(' '));
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString candidate =
            current.isEmpty() ? words[i] : current + QLatin1Char(' ') + words[i];
        // The first word is taken whatever its width; otherwise a very narrow bar would start with
        // an empty line.
        if (current.isEmpty() || metrics.horizontalAdvance(candidate) <= width) {
            current = candidate;
            continue;
        }
        lines << current;
        if (lines.size() == 1) {
            // The rest is joined without measuring, because the eliding below shortens it to the
            // width.
            current = words.mid(i).join(QLatin1Char(' '));
            break;
        }
    }
    lines << current;
    while (lines.size() > 2)
        lines.removeLast();
    if (lines.size() == 2)
        lines[1] = metrics.elidedText(lines[1], Qt::ElideRight, width);
    else
        lines[0] = metrics.elidedText(lines[0], Qt::ElideRight, width);
    return lines;
}

// What the text leaves free on its left: 12 of padding, 16 for the microphone and a gap of 8, 36
// in all. The right side mirrors this with a gap of 8, 10 for the chevron and 12 of padding, 30 in
// all.
constexpr int kTextLeft = 12 + 16 + 8;
constexpr int kTextRight = 8 + 10 + 12;

} // namespace

QSize MicPermissionDeniedBar::sizeHint() const {
    // The widget may not have been laid out yet, so at least 200 is assumed, which leaves 200 - 36
    // - 30 = 134 for the text.
    const int width = std::max(200, this->width());
    const int lines = int(wrapped(text(), width - kTextLeft - kTextRight).size());
    return {320, 24 + lines * QFontMetrics(barFont()).lineSpacing()};
}

bool MicPermissionDeniedBar::hasHeightForWidth() const {
    return true;
}

int MicPermissionDeniedBar::heightForWidth(int width) const {
    const int lines = int(wrapped(text(), width - kTextLeft - kTextRight).size());
    // 12 points above and 12 below the lines.
    return 24 + lines * QFontMetrics(barFont()).lineSpacing();
}

void MicPermissionDeniedBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(PulsePalette::color(PulseColor::PulseLine), 1));
    painter.setBrush(PulsePalette::color(PulseColor::PulseSurface));
    painter.drawRoundedRect(r, 14, 14);
    const QColor ink = PulsePalette::color(PulseColor::PulseBad);
    // A microphone struck through.
    const QPointF c(r.left() + 12 + 8, r.center().y());
    painter.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(c.x() - 3, c.y() - 8, 6, 10), 3, 3);
    // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock.
    // Starting at 200 and running 140 to 340 degrees gives the lower curve, the holder under the
    // capsule.
    painter.drawArc(QRectF(c.x() - 6, c.y() - 4, 12, 9), 200 * 16, 140 * 16);
    painter.drawLine(c + QPointF(-7, -8), c + QPointF(7, 7));

    painter.setPen(PulsePalette::color(PulseColor::PulseInkSoft));
    painter.setFont(barFont());
    const QFontMetrics metrics(barFont());
    const QStringList lines = wrapped(text(), int(r.width()) - kTextLeft - kTextRight);
    const qreal block = lines.size() * metrics.lineSpacing();
    // Centres the lines as one block: two lines of 17 make 34, so the first starts 17 above the
    // middle.
    qreal y = r.center().y() - block / 2;
    for (const QString& line : lines) {
        painter.drawText(QRectF(r.left() + kTextLeft, y, r.width() - kTextLeft - kTextRight,
                                metrics.lineSpacing()),
                         Qt::AlignVCenter | Qt::AlignLeft, line);
        y += metrics.lineSpacing();
    }
    // The chevron.
    painter.setPen(QPen(PulsePalette::color(PulseColor::PulseInkMute), 2, Qt::SolidLine,
                        Qt::RoundCap, Qt::RoundJoin));
    const QPointF k(r.right() - 12 - 4, r.center().y());
    painter.drawPolyline(QPolygonF({k + QPointF(-3, -5), k + QPointF(2, 0), k + QPointF(-3, 5)}));
}

void MicPermissionDeniedBar::mousePressEvent(QMouseEvent* event) {
    // QWidget ignores a press by default and it would pass on to the parent; accepting it keeps
    // the click with the bar.
    event->accept();
}

void MicPermissionDeniedBar::mouseReleaseEvent(QMouseEvent* event) {
    // The click counts on release, with the left button and still inside the bar, so dragging away
    // cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}
