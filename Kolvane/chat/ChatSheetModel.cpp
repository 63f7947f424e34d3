/*
 * Derives the sheet's title from the chat's day and the clock's now, repeats the session's day
 * change as its own signal, and passes a dismissal on to the host.
 */
#include "chat/ChatSheetModel.h"

#include "chat/ChatScreenHost.h"
#include "chat/ChatStreamingStore.h"
#include "day/RelativeDayFormat.h"
#include "platform/Clock.h"

ChatSheetModel::ChatSheetModel(ChatStreamingStore* chat, ChatScreenHost* host, const Clock& clock,
                               QObject* parent)
    : QObject(parent)
    , m_chat(chat)
    , m_host(host)
    , m_clock(clock) {
    if (m_chat)
        connect(&m_chat->session(), &ChatSession::currentDateChanged, this,
                &ChatSheetModel::titleChanged);
}

QString ChatSheetModel::title(const QString& dayKey, const QDateTime& now) {
    const QString upper = RelativeDayFormat::titleUppercased(dayKey, now);
    QString result;
    bool startOfWord = true;
    // A new word begins only after white space, so "MON 3 MAR" becomes "Mon 3 Mar", while a letter
    // after a hyphen stays in lower case.
    for (const QChar c : upper) {
        result += startOfWord ? c.toUpper() : c.toLower();
        startOfWord = c.isSpace();
    }
    return result;
}

QString ChatSheetModel::title() const {
    return title(m_chat ? m_chat->currentDate() : QString(), m_clock.now());
}

void ChatSheetModel::dismiss() {
    if (m_host)
        m_host->closeChatSheet();
}
