#include "chat/views/MessageQueueStack.h"

#include "chat/ChatStreamingStore.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

MessageQueueStack::MessageQueueStack(ChatStreamingStore* chat, QWidget* parent)
    : QWidget(parent)
    , m_chat(chat)
    , m_rows(new QVBoxLayout(this)) {
    m_rows->setContentsMargins(14, 0, 14, 8);
    m_rows->setSpacing(6);
    connect(chat, &ChatStreamingStore::pendingQueueChanged, this, &MessageQueueStack::refresh);
    connect(chat, &ChatStreamingStore::inFlightChanged, this, &MessageQueueStack::refresh);
    connect(chat, &ChatStreamingStore::queuePausedAfterStopChanged, this,
            &MessageQueueStack::refresh);
    refresh();
}

void MessageQueueStack::refresh() {
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto& rows = m_chat->pendingQueue();
    for (int i = 0; i < rows.size(); ++i) {
        const PendingMessage& row = rows[i];
        auto* widget = new QWidget(this);
        widget->setObjectName(QStringLiteral("queuedRow"));
        widget->setStyleSheet(
            QStringLiteral("#queuedRow{background:%1;border:1px solid %2;border-radius:12px;}"
                           "QToolButton{background:%3;border:none;border-radius:12px;color:%4;"
                           "min-width:24px;min-height:24px;font-weight:700;}"
                           "QToolButton:disabled{color:%5;}")
                .arg(PulsePalette::color(PulseColor::PulseSurface).name(),
                     PulsePalette::color(PulseColor::PulseLine).name(),
                     PulsePalette::color(PulseColor::PulseSurface2).name(),
                     PulsePalette::color(PulseColor::PulseInkSoft).name(),
                     PulsePalette::color(PulseColor::PulseInkQuiet).name()));
        auto* line = new QHBoxLayout(widget);
        line->setContentsMargins(12, 6, 6, 6);
        QString text = row.text;
        if (text.isEmpty())
            text = tr("%n image(s)", nullptr, int(row.localImages.size()));
        auto* label = new QLabel(text, widget);
        label->setFont(PulseFont::makeSystem(13, QFont::Normal));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, PulsePalette::color(PulseColor::PulseInkSoft));
        label->setPalette(palette);
        line->addWidget(label, 1);
        auto* send = new QToolButton(widget);
        send->setText(QStringLiteral("↑"));
        send->setAccessibleName(tr("Send now"));
        send->setEnabled(!m_chat->inFlight() && !m_chat->isHydrating());
        connect(send, &QToolButton::clicked, this, [this, i] { m_chat->sendQueuedRow(i); });
        line->addWidget(send);
        auto* remove = new QToolButton(widget);
        remove->setText(QStringLiteral("✕"));
        remove->setAccessibleName(tr("Remove queued message"));
        const QUuid id = row.id;
        connect(remove, &QToolButton::clicked, this, [this, id] { m_chat->removeQueuedRow(id); });
        line->addWidget(remove);
        m_rows->addWidget(widget);
    }
    setVisible(!rows.isEmpty());
}
