#pragma once

#include <QObject>
#include <QString>

#include <optional>

// What the chat screen reads and writes of the app-wide state, which lives in
// a layer above the chat: the day the app shows, the chat sheet's open flag
// and the reason it was summoned, the text handed to the composer from
// elsewhere, and the sheets the composer opens. The screens' layer
// implements it over AppStore. GUI thread only.
class ChatScreenHost : public QObject {
    Q_OBJECT

public:
    enum class SummonIntent {
        camera,
        voice
    };

    using QObject::QObject;

    virtual QString currentDate() const = 0;
    virtual void setCurrentDate(const QString& day) = 0;
    virtual QString tomorrowDate() const = 0;
    virtual bool chatSheetOpen() const = 0;
    // Lowers the chat sheet's open flag (the sheet's close and drag down).
    virtual void closeChatSheet() = 0;
    virtual std::optional<SummonIntent> chatSheetIntent() const = 0;
    virtual void clearChatSheetIntent() = 0;
    virtual std::optional<QString> composerDraft() const = 0;
    virtual void clearComposerDraft() = 0;
    virtual void openEstimateSheet() = 0;
    // The day cards' "edit my day" and "start checkup".
    virtual void openMyDaySheet() = 0;
    virtual void openCheckupForm(const std::optional<QString>& slotKey, const QString& slotName,
                                 const QString& date) = 0;

signals:
    void currentDateChanged();
    void chatSheetOpenChanged();
    void composerDraftChanged();
    // The app came to the front (from inactive or the background).
    void becameActive();
};
