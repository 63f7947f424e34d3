#pragma once

#include "day/DayScreenHost.h"

#include <QPointer>

class AppStore;
class ChatStreamingStore;

// The day screens' host over the app-wide AppStore and the shell's chat
// store (none: no chat). Its sheets open through the shell's sheet requests.
// The composition root builds it for the day's screens.
class AppDayScreenHost : public DayScreenHost {
    Q_OBJECT

public:
    AppDayScreenHost(AppStore* app, ChatStreamingStore* chat, QObject* parent = nullptr);

    QString viewedDate() const override;
    void setViewedDate(const QString& date) override;
    bool chatUnread() const override;
    void setChatUnread(bool unread) override;
    void setComposerDraft(const QString& text) override;
    void setChatIntent(const std::optional<ChatIntent>& intent) override;
    void setChatOpen(bool open) override;
    void openSheet(Sheet sheet) override;
    void openCheckupForm(const std::optional<QString>& slotKey, const QString& slotName,
                         const QString& date) override;
    std::optional<QString> checkupSlotKey() const override;
    std::optional<QString> checkupSlotName() const override;
    void closeWeekView() override;
    void selectChatDate(const QString& date) override;
    std::optional<QString> pendingOffDayCompletion() const override;
    void clearPendingOffDayCompletion() override;
    bool drawerOpen() const override;
    void setDrawerOpen(bool open) override;

private:
    QPointer<AppStore> m_app;
    QPointer<ChatStreamingStore> m_chat;
};
