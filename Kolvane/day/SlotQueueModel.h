#pragma once

#include "day/AmountEditContext.h"
#include "day/DelayScheduler.h"
#include "day/SlotQueue.h"
#include "day/UpNextTrainingModel.h"
#include "platform/OwnedTask.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class APIClient;
class Clock;
class SlotCardModels;
#include "day/DayStateStore.h"

// The slot queue's interaction state: the slot the user opened or folded,
// the one undo toast with its ten-second life, and the move of a plan entry
// dropped on a meal slot. The rows themselves are SlotQueue::derive of the
// host's slots and the store's day, kept as a list keyed by slot id: the model
// is the queue's one subscriber to the store, and a change tells the rows
// whose data changed (rowChanged), or a reset when the slots themselves came,
// went or moved.
class SlotQueueModel : public QObject {
    Q_OBJECT

public:
    // Reverts what a toast announces; reports no error of its own.
    using Undo = std::function<QCoro::Task<>()>;

    struct Callbacks {
        std::function<void()> onRefresh;
        std::function<void(const DaySlotInstance&)> onStartCheckup;
        std::function<void()> onEditDay;
        std::function<void()> onPlanTomorrow;
        std::function<void(const AmountEditContext&)> onEntryTap;
        std::function<void(const DaySlotInstance&)> onLogMeal;
        std::function<void(const QString&)> onComposerSeed;
    };

    struct Toast {
        QString text;
        Undo undo;
    };

    static constexpr qint64 toastLifeMs = 10000;

    // The cards' models come from `cards`.
    SlotQueueModel(DayStateStore* dayState, APIClient* api, const Clock* clock,
                   DelayScheduler* scheduler, QString date, Callbacks callbacks,
                   std::unique_ptr<SlotCardModels> cards, QObject* parent = nullptr);
    ~SlotQueueModel() override;

    SlotQueue derive(const QList<DaySlotInstance>& slotList) const;

    // The slots the queue shows; the rows follow them, the store and the taps.
    void setSlots(QList<DaySlotInstance> slotList);
    const QList<DaySlotInstance>& slotList() const { return m_slots; }
    // The queue as last derived.
    const SlotQueue& queue() const { return m_queue; }
    // The row of a slot in queue().rows, or -1.
    int rowIndex(const QString& slotId) const;

    const QString& date() const { return m_date; }
    DayStateStore* dayState() const { return m_dayState; }
    const Callbacks& callbacks() const { return m_callbacks; }
    // Builds the models of the queue's cards.
    const SlotCardModels& cards() const { return *m_cards; }
    // The training chips a slot's card put together and did not log yet,
    // kept here across the card's rebuilds.
    std::shared_ptr<UpNextTrainingModel::Choice> trainingChoice(const QString& slotId);
    const std::optional<QString>& expandedSlotId() const { return m_expandedSlotId; }
    const std::optional<QString>& collapsedSlotId() const { return m_collapsedSlotId; }
    const std::optional<Toast>& toast() const { return m_toast; }
    bool undoing() const { return m_undoing; }

    void expandSlot(const DaySlotInstance& slot);
    void toggleCollapse(const QString& slotId);
    void tapRow(const DaySlotInstance& slot);
    void tapActiveHeader(const DaySlotInstance& slot);
    void showToast(const QString& text, Undo undo);
    void clearToast();
    void undoToast();
    // What the up-next cards report.
    void cardAnswered(const QString& text, Undo undo);
    void cardSkipped(const DaySlotInstance& slot, Undo undo);
    void cardChanged();
    // Dropped text items on a meal or unknown slot row: the first is moved,
    // the rest ignored. False only for an empty list.
    bool handleDrop(const QStringList& items, const DaySlotInstance& slot);
    // Sends the meal-type change when the entry exists and belongs to another
    // meal. True when it was sent and succeeded; a failure is silent.
    OwnedTaskOf<bool> moveEntry(QString entryId, DaySlotInstance slot);

signals:
    // The rows came, went or moved: every row is new.
    void rowsReset();
    // The data of one row changed; the others stand.
    void rowChanged(const QString& slotId);
    // The day-complete card, the unscheduled entries or "Edit my day".
    void footerChanged();
    void toastChanged();

private:
    OwnedTask runUndo(Undo undo, quint64 toastNumber);
    // Derives the queue again and tells what changed.
    void update();

    QPointer<DayStateStore> m_dayState;
    APIClient* m_api;
    const Clock* m_clock;
    DelayScheduler* m_scheduler;
    QString m_date;
    Callbacks m_callbacks;
    std::unique_ptr<SlotCardModels> m_cards;

    std::optional<QString> m_expandedSlotId;
    std::optional<QString> m_collapsedSlotId;
    std::optional<Toast> m_toast;
    quint64 m_toastNumber = 0; // counts the toasts shown, so an undo knows its own
    std::optional<DelayScheduler::Ticket> m_toastTicket;
    bool m_undoing = false;

    QHash<QString, std::shared_ptr<UpNextTrainingModel::Choice>> m_trainingChoices;
    QList<DaySlotInstance> m_slots;
    SlotQueue m_queue;
    std::optional<std::pair<QString, bool>> m_shownToast; // text and undoing, as last told
};
