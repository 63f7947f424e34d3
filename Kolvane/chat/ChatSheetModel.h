#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

class ChatScreenHost;
class ChatStreamingStore;
class Clock;

// The frame of the chat screen shown as a sheet: its title, naming the chat's
// day against the clock's today, and its dismissal, which lowers the sheet's
// flag through the screen's host.
class ChatSheetModel : public QObject {
    Q_OBJECT

public:
    // `chat` and `host` may be null: no title, and a dismissal lowers nothing.
    ChatSheetModel(ChatStreamingStore* chat, ChatScreenHost* host, const Clock& clock,
                   QObject* parent = nullptr);

    // "Today", "Yesterday", "Tomorrow" or the short date, capitalised; `now`
    // comes from the caller's Clock.
    static QString title(const QString& dayKey, const QDateTime& now);
    QString title() const;

    void dismiss();

signals:
    // The chat moved to another day.
    void titleChanged();

private:
    QPointer<ChatStreamingStore> m_chat;
    QPointer<ChatScreenHost> m_host;
    const Clock& m_clock;
};
