/*
 * Draws a training-list row by hand from one Fields value, while QAbstractButton supplies the
 * clicks, keyboard focus and pressed state. setFields() is the way new content enters; it
 * refreshes the accessibility texts, the size and the picture together. Painting narrows a free
 * span from both ends: the icon takes space on the left, the chevron and trailing captions on the
 * right, and the title and caption lines get what remains. sizeHint() and paintEvent() compute the
 * text height separately with the same fonts and 2-pixel gaps, so change both together.
 */
#include "health/views/TrainingRow.h"

#include "ui/PulseFont.h"
#include "ui/TemplateImage.h"

#include <QFile>
#include <QFontMetrics>
#include <QPainter>

namespace {
constexpr int kInset = 16;
constexpr int kGap = 12;
constexpr int kMinHeight = 48;
} // namespace

// A drawing in the health resources wins over the shared symbol of the same name; without one the
// shared path is returned.
QString TrainingRow::symbol(const QString& name) {
    const QString own = QStringLiteral(":/health/%1.svg").arg(name);
    return QFile::exists(own) ? own : TemplateImage::symbolPath(name);
}

TrainingRow::TrainingRow(Fields fields, QWidget* parent)
    : QAbstractButton(parent)
    , m_fields(std::move(fields)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFields(m_fields);
}

// The number of caption lines can change the height, so the layout is told as well as the painter.
void TrainingRow::setFields(Fields fields) {
    m_fields = std::move(fields);
    setText(m_fields.title);
    setAccessibleName(m_fields.title);
    setAccessibleDescription(m_fields.selected ? tr("Selected") : QString());
    updateGeometry();
    update();
}

QSize TrainingRow::sizeHint() const {
    const QFontMetrics title(PulseFont::regular17());
    const QFontMetrics caption(PulseFont::monoBold10());
    // With a 22-pixel title and 13-pixel captions, two lines give 22 + 2 * 15 + 16 = 68; with no
    // lines the sum is 38 and the minimum of 48 applies.
    const int height = title.height() + int(m_fields.lines.size()) * (caption.height() + 2) + 16;
    return {320, std::max(kMinHeight, height)};
}

QSize TrainingRow::minimumSizeHint() const {
    return {160, sizeHint().height()};
}

void TrainingRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect box = rect();
    if (!m_fields.background.isClear())
        painter.fillRect(box, m_fields.background.resolve());
    if (isDown())
        painter.fillRect(box, PulsePalette::color(PulseColor::PulseLineSoft));
    int left = kInset;
    int right = box.width() - kInset;
    if (!m_fields.iconPath.isEmpty()) {
        const qreal side = TemplateImage::symbolBox(m_fields.iconSize);
        TemplateImage::paint(painter, m_fields.iconPath,
                             QRectF(left, (box.height() - side) / 2, side, side),
                             m_fields.iconColor.resolve());
        left += int(side) + kGap;
    }
    if (m_fields.chevron) {
        const qreal side = TemplateImage::symbolBox(12);
        TemplateImage::paint(painter, symbol(QStringLiteral("chevron.right")),
                             QRectF(right - side, (box.height() - side) / 2, side, side),
                             PulsePalette::color(PulseColor::PulseInkQuiet));
        right -= int(side) + kGap;
    }
    const QFont captionFont = PulseFont::monoBold10();
    const QFontMetrics captionMetrics(captionFont);
    painter.setFont(captionFont);
    // Walks backwards because placement starts at the right edge: the last caption lands
    // rightmost, and the list still reads left to right.
    for (auto it = m_fields.trailing.crbegin(); it != m_fields.trailing.crend(); ++it) {
        const int width = captionMetrics.horizontalAdvance(it->text);
        painter.setPen(it->color.resolve());
        painter.drawText(QRect(right - width, 0, width, box.height()), Qt::AlignVCenter, it->text);
        right -= width + kGap;
    }
    const QFont titleFont = PulseFont::regular17();
    const QFontMetrics titleMetrics(titleFont);
    const int lineCount = int(m_fields.lines.size());
    const int textHeight = titleMetrics.height() + lineCount * (captionMetrics.height() + 2);
    int y = (box.height() - textHeight) / 2;
    painter.setFont(titleFont);
    painter.setPen(m_fields.titleColor.resolve());
    // Wide captions can push right past left; the clamp then elides to a zero width instead of a
    // negative one.
    const int width = std::max(0, right - left);
    painter.drawText(QRect(left, y, width, titleMetrics.height()), Qt::AlignVCenter,
                     titleMetrics.elidedText(m_fields.title, Qt::ElideRight, width));
    y += titleMetrics.height() + 2;
    painter.setFont(captionFont);
    painter.setPen(PulsePalette::color(PulseColor::PulseInkMute));
    for (const QString& line : m_fields.lines) {
        painter.drawText(QRect(left, y, width, captionMetrics.height()), Qt::AlignVCenter,
                         captionMetrics.elidedText(line, Qt::ElideRight, width));
        y += captionMetrics.height() + 2;
    }
    if (!m_fields.separator.isClear()) {
        painter.setPen(QPen(m_fields.separator.resolve(), 1));
        // A 1-pixel pen centred half a pixel above the bottom edge covers exactly the last pixel
        // row.
        painter.drawLine(QPointF(kInset, box.height() - 0.5),
                         QPointF(box.width(), box.height() - 0.5));
    }
}
