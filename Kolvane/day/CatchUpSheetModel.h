#pragma once

#include "day/CatchUpCardSupport.h"
#include "day/CatchUpMealCardModel.h"
#include "day/CatchUpTrainingCardModel.h"
#include "day/DayState.h"
#include "day/DelayScheduler.h"
#include "platform/OwnedTask.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class APIClient;
class Clock;
class DayStateStore;

// The catch-up sheet: walks the day's catch-up slots (taken once, when the
// sheet first shows) one card at a time, marks the slots answered, shows the
// undo toast of the last answer for ten seconds, answers every open meal as
// planned in one go, and opens the checkup form of a checkup slot by itself
// once. It reloads the day after each answer and when it closes.
class CatchUpSheetModel : public QObject {
    Q_OBJECT

public:
    using Undo = CatchUpCards::Undo;

    struct Services {
        DayStateStore* dayState = nullptr;
        APIClient* api = nullptr;
        DelayScheduler* scheduler = nullptr;
        const Clock* clock = nullptr; // required by the training cards
    };

    struct Toast {
        QString text;
        Undo undo;
    };

    static constexpr qint64 toastLifeMs = 10000;

    CatchUpSheetModel(Services services, QString date,
                      std::function<void(const QString&)> onAddSomething,
                      std::function<void()> dismiss, QObject* parent = nullptr);
    ~CatchUpSheetModel() override;

    const QString& date() const { return m_date; }
    APIClient* api() const { return m_services.api; }
    // Loads this sheet's day again; does nothing once the day's store is gone.
    std::function<void()> dayReloader() const;
    // The models of the cards the sheet shows, over the same client.
    std::unique_ptr<CatchUpTrainingCardModel>
    makeTrainingCard(CatchUpTrainingCardModel::Inputs inputs) const;
    std::unique_ptr<CatchUpMealCardModel> makeMealCard(CatchUpMealCardModel::Inputs inputs) const;
    const QList<DaySlotInstance>& slotList() const { return m_slots; }
    const QSet<QString>& answered() const { return m_answered; }
    int index() const { return m_index; }
    bool seeded() const { return m_seeded; }
    const std::optional<Toast>& toast() const { return m_toast; }
    bool undoing() const { return m_undoing; }
    bool batchInFlight() const { return m_batchInFlight; }
    const std::optional<QString>& activeCheckupSlotId() const { return m_activeCheckupSlotId; }
    const QSet<QString>& poppedCheckupSlots() const { return m_poppedCheckupSlots; }

    bool allAnswered() const;
    std::optional<DaySlotInstance> currentSlot() const;
    QList<DaySlotInstance> unansweredMealSlots() const;
    // "2 of 5 answered"
    QString progressCaption() const;
    bool canGoBack() const { return m_index >= 1; }
    bool canGoNext() const { return m_index < int(m_slots.size()) - 1; }

    // What a card is built from, read from the day store as it is now.
    QList<DayPlanEntry> entriesFor(const DaySlotInstance& slot) const;
    std::optional<DayTrainingSuggestion> trainingSuggestion() const;

    // The sheet came on show: takes the day's catch-up slots, once.
    void seed();
    void back();
    void next();
    void advanceToFirstUnanswered();
    // A card's answer without a toast (a skip, a saved change).
    void markAnswered(const QString& slotId);
    // A card's answer with its toast: the card's own slot is marked, whichever
    // slot is on show when the answer lands.
    void recordAnswer(const QString& slotId, const QString& text, Undo undo);
    void showToast(const QString& text, Undo undo);
    void undoToast();
    QCoro::Task<> answerAllAsPlanned();
    // A meal card's "Add something": the sheet closes first.
    void addSomething(const QString& text);
    void dismiss();

    // The checkup road.
    void cardShown(); // opens the form of an open checkup slot not left before
    void openCheckup(const QString& slotId);
    void leaveCheckupForm(); // the user went back from the form
    void settleCheckup(const QString& slotId);
    OwnedTask skipCheckupSlot(QString slotId);

    // The sheet left the screen, however it closed.
    void closed();

    // The batch's steps (it may outlive the sheet, so it is not a member).
    void markAnsweredQuietly(const QString& slotId);
    void finishBatch();

signals:
    void changed();
    void activeCheckupChanged();

private:
    void setActiveCheckupSlotId(const std::optional<QString>& slotId);
    void cancelToastTimer();
    void reload();
    OwnedTask runUndo(Undo undo, quint64 toastNumber);

    Services m_services;
    QPointer<DayStateStore> m_dayState;
    QString m_date;
    std::function<void(const QString&)> m_onAddSomething;
    std::function<void()> m_dismiss;

    QList<DaySlotInstance> m_slots;
    QSet<QString> m_answered;
    int m_index = 0;
    bool m_seeded = false;
    std::optional<Toast> m_toast;
    quint64 m_toastNumber = 0; // so an undo clears only its own toast
    std::optional<DelayScheduler::Ticket> m_toastTicket;
    bool m_undoing = false;
    bool m_batchInFlight = false;
    std::optional<QString> m_activeCheckupSlotId;
    QSet<QString> m_poppedCheckupSlots;
    bool m_settlingCheckup = false;
    bool m_closed = false;
};
