#pragma once

#include "day/AmountEditContext.h"
#include "day/DayGap.h"
#include "day/DayScreenHost.h"
#include "day/DayState.h"
#include "day/DelayScheduler.h"
#include "day/RelativeDayFormat.h"
#include "day/TargetSuggestionCardModel.h"
#include "platform/OwnedTask.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class APIClient;
class AmountEditModel;
class Clock;
#include "day/DayStateStore.h"
class UserDefaults;

// The day screen around the chat, without widgets: which main card the
// viewed day gets, the optional banners and cards around it, the input bar's
// texts, the timed reply banner, and every action the screen and its cards
// run. It shows exactly the viewed day of the host and draws only from the
// day store; every day card waits until the store holds that day.
class DayScreenModel : public QObject {
    Q_OBJECT

public:
    enum class MainCard {
        none,
        slotQueue,
        pastHistory,
        daySetup,
        morningFork,
        checklist
    };

    struct MainCardInput {
        bool ready = false;
        RelativeDay relation = RelativeDay::today;
        bool hasSlots = false;
        bool hasPlanEntries = false;
        bool setupDismissed = false;
        bool proposalEmpty = true; // the default day-structure proposal
        bool forkDismissed = false;
        QList<DayGap> gaps; // the open gaps for the relation
    };

    struct Fields {
        bool ready = false; // the store holds the viewed day
        RelativeDay relation = RelativeDay::today;
        MainCard mainCard = MainCard::none;
        QList<DaySlotInstance> slotList;
        QList<DayGap> gaps;
        bool isFutureDay = false;
        bool catchUpBanner = false;
        int catchUpCount = 0;
        bool targetSuggestion = false;
        bool repeatCard = false;
        QString promptHint;
        std::optional<QString> planPrompt;
        bool unread = false;
        std::optional<QString> bannerDate; // the reply banner's day
        QString bannerText;
    };

    static constexpr qint64 bannerLifeMs = 4000;

    DayScreenModel(DayScreenHost* host, DayStateStore* dayState, APIClient* api,
                   UserDefaults* defaults, const Clock* clock, DelayScheduler* scheduler,
                   QObject* parent = nullptr);
    ~DayScreenModel() override;

    static MainCard mainCard(const MainCardInput& input);
    // 0 breakfast (5-10 h), 1 lunch (11-14 h), 2 dinner (15-20 h), 3 late
    // (21-22 h), 4 night.
    static int mealPeriod(int hour);
    static QString promptHint(RelativeDay relation, int hour);
    static std::optional<QString> planPrompt(RelativeDay relation, int hour);
    static QString bannerText(const QString& date, const QDateTime& now);
    // Day keys kept in a user-defaults array, without those older than 30 days.
    static QSet<QString> recentDays(const UserDefaults& defaults, const QString& key,
                                    const QDateTime& now);

    Fields fields() const;
    DayScreenHost& host() const { return *m_host; }
    DayStateStore& dayState() const { return *m_dayState; }
    // What the day store holds now (none once it is gone).
    const std::optional<DayState>& state() const;
    APIClient& api() const { return *m_api; }
    const Clock& clock() const { return *m_clock; }
    UserDefaults& defaults() const { return *m_defaults; }
    DelayScheduler& scheduler() const { return *m_scheduler; }

    // Screen-local state.
    bool catchUpOpen() const { return m_catchUpOpen; }
    bool forkDismissed() const { return m_forkDismissed; }
    bool setupDismissed() const { return m_setupDismissed; }
    const std::optional<AmountEditContext>& amountEdit() const { return m_amountEdit; }

    // The input bar and the open-chat action.
    void openChat(const std::optional<QString>& seed,
                  const std::optional<DayScreenHost::ChatIntent>& intent = std::nullopt);
    void openChatFromBar();
    void planFromBar();
    void attachImage();
    void addEstimate();
    void startVoice();
    void tapBanner();

    // The children's actions.
    void refresh();
    // The card model of a target suggestion read from the coach's sheet;
    // answering it reloads the day.
    std::unique_ptr<TargetSuggestionCardModel>
    targetSuggestionModel(const DayPendingTargetSuggestion& suggestion);
    void startCheckup(const DaySlotInstance& slot);
    void editDay();
    void planTomorrow();
    void planMyDay();
    void entryTapped(const AmountEditContext& context);
    void logMeal(const DaySlotInstance& slot);
    void composerSeed(const QString& text);
    void gapTapped(DayGap gap, RelativeDay relation);
    void openCatchUp();
    void closeCatchUp();
    void addSomething(const QString& text);
    void dismissFork();
    // "Not now" on the set-up card of `date`: remembered for that day.
    void dismissSetup(const QString& date);
    void closeAmountEdit();
    void wrongFood();

    // The amount sheet's save: the number of entries the server changed (0:
    // the entry is gone). Throws APIError; an answer with an error text is
    // APIError::server with status 200 and that text. The day is reloaded
    // only after a success.
    OwnedTaskOf<qint64> saveAmount(AmountEditContext context, qint64 grams);
    OwnedTask removeEntry(AmountEditContext context);
    // The amount sheet's model over the entry being edited (none while no
    // entry is); its save and removal run here.
    std::unique_ptr<AmountEditModel> makeAmountEdit();

signals:
    void changed();
    void amountEditChanged();
    void catchUpOpenChanged();

private:
    void viewedDateChanged();
    void pendingChanged();
    void reloadDismissals();
    QDateTime now() const;

    QPointer<DayScreenHost> m_host;
    QPointer<DayStateStore> m_dayState;
    APIClient* m_api;
    UserDefaults* m_defaults;
    const Clock* m_clock;
    DelayScheduler* m_scheduler;

    bool m_catchUpOpen = false;
    bool m_forkDismissed = false;
    bool m_setupDismissed = false;
    std::optional<AmountEditContext> m_amountEdit;
    std::optional<QString> m_bannerDate;
    std::optional<DelayScheduler::Ticket> m_bannerTicket;
};
