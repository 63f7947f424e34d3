/*
 * Keeps the queue in step with the slots, the store and the user's taps. New slots, store changes
 * and opened or folded rows lead to update, which derives the whole queue again, compares it with
 * the last one and signals only the parts that differ. Toasts run beside this: showToast numbers
 * each one and starts its timer, and the number tells a late undo or timer whether its toast is
 * still the current one. After an answer, an undo or a successful move the host is asked to
 * refresh, as the model does not edit the store's day itself.
 */
#include "day/SlotQueueModel.h"

#include "day/DayKey.h"
#include "day/DayStateStore.h"
#include "day/MealEntryEndpoints.h"
#include "day/SlotCardModels.h"
#include "net/APIClient.h"
#include "platform/Clock.h"
#include "platform/Haptics.h"

// Nothing is derived here, so the queue stays empty until setSlots brings slots. The api, clock
// and scheduler are plain pointers used without a check and must outlive the model.
SlotQueueModel::SlotQueueModel(DayStateStore* dayState, APIClient* api, const Clock* clock,
                               DelayScheduler* scheduler, QString date, Callbacks callbacks,
                               std::unique_ptr<SlotCardModels> cards, QObject* parent)
    : QObject(parent)
    , m_dayState(dayState)
    , m_api(api)
    , m_clock(clock)
    , m_scheduler(scheduler)
    , m_date(std::move(date))
    , m_callbacks(std::move(callbacks))
    , m_cards(std::move(cards)) {
    Q_ASSERT(m_cards);
    // Passing this as the context ends the connection when the model goes. A null store is allowed
    // and simply sends no updates.
    if (dayState)
        connect(dayState, &DayStateStore::stateChanged, this, [this](DayStateStore::Parts parts) {
            // The gender, the sheet sync and the tool settings show in no row.
            if (parts != DayStateStore::Part::other)
                update();
        });
}

SlotQueueModel::~SlotQueueModel() {
    // The pending timer's callback holds a bare this, so it must not fire after the model is gone.
    if (m_toastTicket)
        m_scheduler->cancel(*m_toastTicket);
}

SlotQueue SlotQueueModel::derive(const QList<DaySlotInstance>& slotList) const {
    SlotQueue::Input input;
    input.slotList = slotList;
    if (m_dayState)
        input.state = m_dayState->state();
    input.date = m_date;
    // Today is read from the clock at each derivation, so a settled day loses its day-complete
    // card at the first update after midnight.
    input.today = DayKey::fromInstant(m_clock->now());
    input.expandedSlotId = m_expandedSlotId;
    input.collapsedSlotId = m_collapsedSlotId;
    return SlotQueue::derive(input);
}

void SlotQueueModel::setSlots(QList<DaySlotInstance> slotList) {
    m_slots = std::move(slotList);
    update();
}

std::shared_ptr<UpNextTrainingModel::Choice> SlotQueueModel::trainingChoice(const QString& slotId) {
    // Indexing adds an empty pointer for a new id, which is filled just below. Later calls return
    // the same object, so a rebuilt card finds its chips again.
    std::shared_ptr<UpNextTrainingModel::Choice>& choice = m_trainingChoices[slotId];
    if (!choice)
        choice = std::make_shared<UpNextTrainingModel::Choice>();
    return choice;
}

int SlotQueueModel::rowIndex(const QString& slotId) const {
    for (int i = 0; i < m_queue.rows.size(); ++i) {
        if (m_queue.rows.at(i).slot.slotId == slotId)
            return i;
    }
    return -1;
}

void SlotQueueModel::update() {
    // m_queue is replaced before any signal goes out, so a listener that reads queue() or
    // rowIndex() already gets the new rows.
    SlotQueue previous = std::exchange(m_queue, derive(m_slots));
    const auto ids = [](const SlotQueue& queue) {
        QStringList ids;
        for (const SlotQueue::Row& row : queue.rows)
            ids.append(row.slot.slotId);
        return ids;
    };
    // The same ids in the same order mean that row i is the same slot in both queues, which the
    // comparison by index relies on. A reorder, such as a, b becoming b, a, is a reset instead.
    if (ids(previous) != ids(m_queue)) {
        emit rowsReset();
    } else {
        for (int i = 0; i < m_queue.rows.size(); ++i) {
            if (!DayRecordHelpers::sameValue(previous.rows.at(i), m_queue.rows.at(i)))
                emit rowChanged(m_queue.rows.at(i).slot.slotId);
        }
    }
    const auto footer = [](const SlotQueue& queue) {
        return std::tie(queue.dayComplete, queue.targetsHit, queue.streak, queue.unscheduledEntries,
                        queue.editDayRow);
    };
    if (!DayRecordHelpers::sameFields(footer(previous), footer(m_queue)))
        emit footerChanged();
    // An undo callable cannot be compared, so a toast counts as changed by its text and its
    // undoing flag.
    std::optional<std::pair<QString, bool>> toast;
    if (m_toast)
        toast.emplace(m_toast->text, m_undoing);
    if (toast != m_shownToast) {
        m_shownToast = std::move(toast);
        emit toastChanged();
    }
}

void SlotQueueModel::expandSlot(const DaySlotInstance& slot) {
    m_expandedSlotId = slot.slotId;
    // A fold left on this slot would keep its card shut after opening. A fold on another slot is
    // kept.
    if (m_collapsedSlotId == slot.slotId)
        m_collapsedSlotId.reset();
    update();
}

// One id holds the fold, so folding slot b while slot a is folded forgets the fold of a.
void SlotQueueModel::toggleCollapse(const QString& slotId) {
    if (m_collapsedSlotId == slotId)
        m_collapsedSlotId.reset();
    else
        m_collapsedSlotId = slotId;
    update();
}

void SlotQueueModel::tapRow(const DaySlotInstance& slot) {
    // A checkup is opened by the host and never becomes the expanded slot.
    if (slot.slotType == DaySlotType::checkup) {
        if (m_callbacks.onStartCheckup)
            m_callbacks.onStartCheckup(slot);
        return;
    }
    Haptics::impact(HapticImpactStyle::light);
    expandSlot(slot);
}

void SlotQueueModel::tapActiveHeader(const DaySlotInstance& slot) {
    Haptics::impact(HapticImpactStyle::light);
    toggleCollapse(slot.slotId);
}

void SlotQueueModel::showToast(const QString& text, Undo undo) {
    // The old timer is cancelled first, so that the new toast gets its own full life.
    if (m_toastTicket) {
        m_scheduler->cancel(*m_toastTicket);
        m_toastTicket.reset();
    }
    // The flag belonged to the previous toast. Clearing it lets the new toast be undone even while
    // an earlier undo still runs.
    m_undoing = false;
    m_toast = Toast{text, std::move(undo)};
    const quint64 number = ++m_toastNumber;
    m_toastTicket = m_scheduler->schedule(toastLifeMs, [this, number] {
        m_toastTicket.reset();
        if (number == m_toastNumber)
            clearToast();
    });
    update();
}

// A running timer is left alone: if it fires later it finds no toast and returns here, and
// showToast cancels it if a new toast comes first.
void SlotQueueModel::clearToast() {
    if (!m_toast)
        return;
    m_toast.reset();
    update();
}

void SlotQueueModel::undoToast() {
    if (!m_toast || m_undoing)
        return;
    m_undoing = true;
    // An undo may take longer than the toast's remaining time, so the timer is stopped to keep it
    // from removing the toast midway.
    if (m_toastTicket) {
        m_scheduler->cancel(*m_toastTicket);
        m_toastTicket.reset();
    }
    update();
    runUndo(m_toast->undo, m_toastNumber);
}

// The undo is taken by value because m_toast may be replaced while the coroutine waits on it. The
// refresh and the haptic follow even when a newer toast has come up meanwhile.
OwnedTask SlotQueueModel::runUndo(Undo undo, quint64 toastNumber) {
    if (undo)
        co_await undo();
    if (m_callbacks.onRefresh)
        m_callbacks.onRefresh();
    Haptics::notification(HapticNotificationType::success);
    // Only the toast this undo belongs to goes; a newer one keeps its text,
    // its undo, its own undoing state and its timer.
    if (m_toastNumber == toastNumber) {
        m_toast.reset();
        m_undoing = false;
        update();
    }
}

// showToast derives the queue while the answered slot may still be the opened one, so a second
// update is needed once that id is cleared. The queue then moves on to the first upcoming slot.
void SlotQueueModel::cardAnswered(const QString& text, Undo undo) {
    showToast(text, std::move(undo));
    m_expandedSlotId.reset();
    update();
    if (m_callbacks.onRefresh)
        m_callbacks.onRefresh();
}

void SlotQueueModel::cardSkipped(const DaySlotInstance& slot, Undo undo) {
    cardAnswered(slot.name + QStringLiteral(" skipped"), std::move(undo));
}

void SlotQueueModel::cardChanged() {
    m_expandedSlotId.reset();
    update();
    if (m_callbacks.onRefresh)
        m_callbacks.onRefresh();
}

// True means that the drop was taken, not that the entry moved: the move's result is not awaited.
bool SlotQueueModel::handleDrop(const QStringList& items, const DaySlotInstance& slot) {
    if (items.isEmpty())
        return false;
    moveEntry(items.first(), slot);
    return true;
}

// The id and the slot are copies because the coroutine can outlive the caller's references while
// the request is under way.
OwnedTaskOf<bool> SlotQueueModel::moveEntry(QString entryId, DaySlotInstance slot) {
    if (!m_dayState || !m_dayState->state() || !m_dayState->state()->plan)
        co_return false;
    std::optional<DayPlanEntry> entry;
    for (const DayPlanEntry& candidate : m_dayState->state()->plan->entries) {
        if (candidate.id == entryId) {
            entry = candidate;
            break;
        }
    }
    if (!entry)
        co_return false;
    const std::optional<QString> target = SlotQueue::moveTarget(*entry, slot);
    if (!target)
        co_return false;
    try {
        const auto envelope =
            co_await m_api->request(Endpoints::updateMealEntryMealType(entryId, *target));
        // A refusal can arrive as an error in the envelope or as an exception, and both return
        // before the haptic and the refresh.
        if (envelope.error)
            co_return false;
    } catch (const std::exception&) {
        co_return false; // a failed move changes nothing and says nothing
    }
    Haptics::impact(HapticImpactStyle::medium);
    if (m_callbacks.onRefresh)
        m_callbacks.onRefresh();
    co_return true;
}
