/*
 * Adapts the app-wide store to the interface the chat screen uses for the current day, the chat
 * sheet's state and the sheets and forms it can open.
 */
#pragma once

#include "chat/ChatScreenHost.h"

#include <QPointer>

class AppStore;

// The chat screen's host over the app-wide AppStore.
class AppChatScreenHost : public ChatScreenHost {
    Q_OBJECT

public:
    explicit AppChatScreenHost(AppStore* app, QObject* parent = nullptr);

    QString currentDate() const override;
    void setCurrentDate(const QString& day) override;
    QString tomorrowDate() const override;
    bool chatSheetOpen() const override;
    std::optional<SummonIntent> chatSheetIntent() const override;
    void clearChatSheetIntent() override;
    std::optional<QString> composerDraft() const override;
    void clearComposerDraft() override;
    void openEstimateSheet() override;
    void openMyDaySheet() override;
    void openCheckupForm(const std::optional<QString>& slotKey, const QString& slotName,
                         const QString& date) override;

private:
    // Reads as null once the store is destroyed; holding it here does not keep the store alive.
    QPointer<AppStore> m_app;
    bool m_wasActive = false;
};
