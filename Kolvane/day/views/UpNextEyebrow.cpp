/*
 * Paints the small spaced line at the top of an up-next card. The size hints and paintEvent share
 * eyebrowFont(), and sizeHint measures the same text() that is painted, so a change to font or
 * wording reaches both.
 */
#include "day/views/UpNextEyebrow.h"

#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

QFont eyebrowFont() {
    QFont font = PulseFont::makeSystemVariant(10, QFont::Bold, PulseFont::Variant::monospaced);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.8);
    return font;
}

} // namespace

// Joins two or three parts with a middle dot. An unset or empty time is left out, so a checkup
// without one reads "UP NEXT · CHECKUP", with no trailing dot.
QString UpNextEyebrow::text(const Fields& fields) {
    QStringList parts{tr("UP NEXT")};
    switch (fields.slotType) {
    case DaySlotType::checkup:
        parts.append(QStringLiteral("CHECKUP"));
        break;
    case DaySlotType::meal:
        parts.append(QStringLiteral("MEAL"));
        break;
    case DaySlotType::training:
        parts.append(QStringLiteral("TRAINING"));
        break;
    case DaySlotType::unknown:
        parts.append(QStringLiteral("NEXT"));
        break;
    }
    if (fields.time && !fields.time->isEmpty())
        parts.append(*fields.time);
    return parts.join(QStringLiteral(" \u00b7 "));
}

UpNextEyebrow::UpNextEyebrow(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields)) {
    Appearance::current().followColorScheme(this);
}

QSize UpNextEyebrow::sizeHint() const {
    const QFontMetrics metrics(eyebrowFont());
    // The 2 px are spare width, so the text does not wrap at its own hint.
    return {metrics.horizontalAdvance(text(m_fields)) + 2, metrics.height()};
}

QSize UpNextEyebrow::minimumSizeHint() const {
    return {0, QFontMetrics(eyebrowFont()).height()};
}

void UpNextEyebrow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(eyebrowFont());
    painter.setPen(PulsePalette::color(
        m_fields.accent == SlotAccent::green ? PulseColor::PulseGood : PulseColor::PulseBlue));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text(m_fields));
}
