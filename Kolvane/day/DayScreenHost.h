#pragma once

#include <QObject>
#include <QString>

#include <optional>

// What the day's screens read and write of the app-wide state and of the chat,
// which live in layers above the day: the viewed day, the chat sheet and its
// composer, the shell's sheets and the checkup form's slot, the week view, the
// chat's drawer, and the chat's note of a reply finished on another day. The screens' layer
// implements it over AppStore and ChatStreamingStore. Setters notify only on a change. GUI thread
// only.
class DayScreenHost : public QObject {
    Q_OBJECT

public:
    // What the chat does when it next opens.
    enum class ChatIntent {
        camera,
        voice
    };

    using QObject::QObject;

    virtual QString viewedDate() const = 0;
    virtual void setViewedDate(const QString& date) = 0;
    virtual bool chatUnread() const = 0;
    virtual void setChatUnread(bool unread) = 0;
    virtual void setComposerDraft(const QString& text) = 0;
    virtual void setChatIntent(const std::optional<ChatIntent>& intent) = 0;
    virtual void setChatOpen(bool open) = 0;
    // The shell's sheets the day screen and its header ask for.
    enum class Sheet {
        estimate,
        myDay,
        daySetup,
        targets,
        weight,
        training
    };
    virtual void openSheet(Sheet sheet) = 0;
    virtual void openCheckupForm(const std::optional<QString>& slotKey, const QString& slotName,
                                 const QString& date) = 0;
    // The slot the checkup form was asked for; none for the day's own checkup
    // or where there is no shell to ask.
    virtual std::optional<QString> checkupSlotKey() const { return std::nullopt; }
    virtual std::optional<QString> checkupSlotName() const { return std::nullopt; }
    // The week view asks to close; a host without one does nothing.
    virtual void closeWeekView() {}
    virtual void selectChatDate(const QString& date) = 0;
    virtual std::optional<QString> pendingOffDayCompletion() const = 0;
    virtual void clearPendingOffDayCompletion() = 0;
    // The chat's drawer, which the header above the chat opens and closes; a
    // host without a drawer keeps it closed.
    virtual bool drawerOpen() const { return false; }
    virtual void setDrawerOpen(bool) {}

signals:
    void viewedDateChanged();
    void chatUnreadChanged();
    void pendingOffDayCompletionChanged();
    void drawerOpenChanged();
};
