#include "chat/views/ReplyPill.h"

#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

ReplyPill::ReplyPill(std::function<void()> onTap, std::function<void()> onClear, QWidget* parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
    , m_onClear(std::move(onClear)) {
    setFixedHeight(44);
    setCursor(Qt::PointingHandCursor);
    Appearance::current().followColorScheme(this);
}

QString ReplyPill::caption(const ReplyToData& reply) {
    if (reply.label && !reply.label->isEmpty())
        return tr("Replying to %1").arg(*reply.label);
    return reply.role == QStringLiteral("user") ? tr("Replying to yourself")
                                                : tr("Replying to the assistant");
}

void ReplyPill::setReply(const ReplyToData& reply) {
    m_reply = reply;
    setAccessibleName(caption(reply) + QStringLiteral(": ") + reply.quote);
    update();
}

QRect ReplyPill::clearRect() const {
    return {width() - 36, (height() - 24) / 2, 24, 24};
}

void ReplyPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(PulsePalette::color(PulseColor::PulseLine));
    painter.setBrush(PulsePalette::color(PulseColor::PulseSurface));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    painter.fillRect(QRect(10, 9, 3, height() - 18), PulsePalette::color(PulseColor::PulseBlue));
    const QRect text = rect().adjusted(20, 5, -44, -5);
    painter.setPen(PulsePalette::color(PulseColor::PulseBlue));
    painter.setFont(PulseFont::makeSystem(11, QFont::Bold));
    painter.drawText(text, Qt::AlignTop | Qt::AlignLeft, caption(m_reply));
    painter.setPen(PulsePalette::color(PulseColor::PulseInkSoft));
    const QFont quote = PulseFont::makeSystem(13, QFont::Normal);
    painter.setFont(quote);
    painter.drawText(text, Qt::AlignBottom | Qt::AlignLeft,
                     QFontMetrics(quote).elidedText(m_reply.quote, Qt::ElideRight, text.width()));
    painter.setPen(PulsePalette::color(PulseColor::PulseInkMute));
    painter.setFont(PulseFont::makeSystem(14, QFont::Bold));
    painter.drawText(clearRect(), Qt::AlignCenter, QStringLiteral("✕"));
}

void ReplyPill::mouseReleaseEvent(QMouseEvent* event) {
    if (clearRect().adjusted(-6, -6, 6, 6).contains(event->position().toPoint())) {
        if (m_onClear)
            m_onClear();
    } else if (m_onTap) {
        m_onTap();
    }
}
