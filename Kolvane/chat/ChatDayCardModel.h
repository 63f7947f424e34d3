#pragma once

#include "day/DayGap.h"
#include "day/DaySlotInstance.h"
#include "day/RelativeDayFormat.h"

#include <QList>
#include <QObject>
#include <QString>

class ChatComposerModel;
class ChatScreenHost;
class ChatStreamingStore;
class Clock;
class DayStateStore;
class UserDefaults;

// The day above the standalone chat screen's messages: which day card shows
// (the slot queue, the morning card or the checklist of open gaps) and what
// its buttons do, and the catch-up banner with its sheet. It follows the day
// store, the shown day and whether the day has messages, and says so only
// when the card or the banner would read differently.
class ChatDayCardModel : public QObject {
    Q_OBJECT

public:
    struct Card {
        enum class Kind {
            none,
            slotQueue,
            morningFork,
            checklist
        };
        Kind kind = Kind::none;
        QList<DaySlotInstance> slotList;
        QList<DayGap> gaps;
        bool isFutureDay = false;
        RelativeDay relation = RelativeDay::today;
        friend bool operator==(const Card&, const Card&) = default;
    };

    struct Services {
        ChatStreamingStore* chat = nullptr;
        ChatScreenHost* host = nullptr;
        DayStateStore* dayState = nullptr; // may be null: no card
        UserDefaults* defaults = nullptr;  // the morning card's dismissed days; may be null
        const Clock* clock = nullptr;
    };

    ChatDayCardModel(const Services& services, bool isStandalone, ChatComposerModel& composer,
                     QObject* parent = nullptr);

    // Only on a standalone screen whose day store holds the app's day, after
    // the history loaded without an error; the slot queue whenever there are
    // slots, else on an empty day the morning card (today, plan open, not
    // dismissed) or the checklist of open gaps.
    Card card() const;
    bool forkDismissed() const { return m_forkDismissed; }
    bool catchUpBannerShown() const;
    int catchUpCount() const;
    bool catchUpOpen() const { return m_catchUpOpen; }

    void openCatchUp();
    void closeCatchUp();
    void catchUpAddSomething(const QString& text);
    void dismissFork();
    // The checklist's tap: the gap's prompt for this hour into the draft.
    void gapTapped(DayGap gap);
    void planTomorrow();
    // The slot queue's "start checkup": the checkup form for the slot when
    // the day has its fields, else a prompt into the draft.
    void startCheckup(const DaySlotInstance& slot);
    // The slot queue's "edit my day".
    void editDay();
    // Reads the dismissed mornings again (the screen came on display).
    void reload();

signals:
    void cardChanged();
    // The catch-up banner, its count or its sheet changed.
    void catchUpChanged();
    // The day store's state or the shown day changed (for the composer's
    // extras, which read both).
    void dayChanged();

private:
    // Emits cardChanged when the card reads differently from the last one.
    void recompute();
    void onMessagesChanged();

    ChatStreamingStore* m_chat;
    ChatScreenHost* m_host;
    DayStateStore* m_dayState;
    UserDefaults* m_defaults;
    const Clock* m_clock;
    bool m_isStandalone;
    ChatComposerModel& m_composer;
    bool m_forkDismissed = false;
    bool m_catchUpOpen = false;
    bool m_hasMessages = false;
    Card m_card;
};
