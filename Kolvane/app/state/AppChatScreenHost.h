/*
 * Declares the chat screen's host, which answers from the app store and takes the time from a
 * clock it does not own.
 */
#pragma once

#include "chat/ChatScreenHost.h"

#include <QPointer>

class AppStore;

// The chat screen's host over the app-wide AppStore.
class Clock;

class AppChatScreenHost : public ChatScreenHost {
    Q_OBJECT

public:
    AppChatScreenHost(AppStore* app, const Clock* clock, QObject* parent = nullptr);

    QString currentDate() const override;
    void setCurrentDate(const QString& day) override;
    QString tomorrowDate() const override;
    bool chatSheetOpen() const override;
    void closeChatSheet() override;
    std::optional<SummonIntent> chatSheetIntent() const override;
    void clearChatSheetIntent() override;
    std::optional<QString> composerDraft() const override;
    void clearComposerDraft() override;
    void openEstimateSheet() override;
    void openMyDaySheet() override;
    void openCheckupForm(const std::optional<QString>& slotKey, const QString& slotName,
                         const QString& date) override;

private:
    // Turns null by itself when the store is destroyed, so calls after that can be told apart.
    QPointer<AppStore> m_app;
    const Clock* m_clock;
    // The activity seen last; becameActive is emitted on a change from false to true.
    bool m_wasActive = false;
};
