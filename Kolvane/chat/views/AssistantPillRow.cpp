/*
 * Paints a one-line summary of a tool part as a capsule. The text is fixed at construction, and
 * both sizeHint and paintEvent measure it with the same font, so the two must change together.
 */
#include "chat/views/AssistantPillRow.h"

#include "chat/ReplyToData.h"
#include "ui/Appearance.h"
#include "ui/CapsulePath.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"

#include <QFontMetrics>
#include <QPainter>

AssistantPillRow::AssistantPillRow(const UIMessage::ToolPart& tool, QWidget* parent)
    : QWidget(parent)
    , m_text(pillText(tool)) {
    setAccessibleName(m_text);
    Appearance::current().followColorScheme(this);
}

QString AssistantPillRow::pillText(const UIMessage::ToolPart& tool) {
    const auto summary = ReplyToData::toolSummary(tool.name, tool.input, tool.output);
    // An empty quote also yields the bare label, which avoids a dangling separator.
    if (summary.quote.isEmpty() || summary.quote == summary.label)
        return summary.label;
    return summary.label + QStringLiteral(" · ") + summary.quote;
}

QSize AssistantPillRow::sizeHint() const {
    const QFontMetrics metrics(PulseFont::makeSystem(13, QFont::DemiBold));
    // 40 pixels of indent, the text and 12 pixels of padding on each side: a text 100 wide asks
    // for 164. The height is the 28 pixel pill plus 2 above and below.
    return {40 + metrics.horizontalAdvance(m_text) + 24, 32};
}

void AssistantPillRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = PulseFont::makeSystem(13, QFont::DemiBold);
    const QFontMetrics metrics(font);
    const QRectF pill(40, 2, metrics.horizontalAdvance(m_text) + 24, 28);
    painter.fillPath(capsule(pill), PulsePalette::color(PulseColor::PulseSurface2));
    painter.setFont(font);
    painter.setPen(PulsePalette::color(PulseColor::PulseInkSoft));
    painter.drawText(pill, Qt::AlignCenter, m_text);
}
