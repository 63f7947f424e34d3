/*
 * Runs the state behind an editable list of day slots, held in a store that this model creates and
 * shares with its rows and sheets. A removal is first staged: the slot joins m_pendingSlots, drops
 * out of visibleSlots and a timer starts. Undo clears what is staged; the timer, the scene leaving
 * the foreground or the sheet closing commits it. A commit marks the ids as sending and hands them
 * to a coroutine that can outlive the model. The store's own changed signal is passed on as this
 * model's.
 */
#include "day/MyDayEditorModel.h"

#include "day/ListMove.h"
#include "platform/Haptics.h"

#include <QPointer>

// The store and the removals under way: a commit made while the sheet closes
// still runs to its end, so the store lives until the last one returns.
struct MyDayEditorModel::Sending {
    DayStructureStore* store = nullptr;
    // Calls to removeSlots that have not returned yet. The store must not be deleted while this is
    // above zero.
    int inFlight = 0;
    bool modelGone = false;
};

// m_ownScheduler has to stay declared before m_scheduler: members are initialised in declaration
// order, and the second reads the first.
MyDayEditorModel::MyDayEditorModel(APIClient* api, DelayScheduler* scheduler, Inputs inputs,
                                   QObject* parent, const Clock* clock)
    : QObject(parent)
    , m_ownScheduler(scheduler ? nullptr : std::make_unique<TimerScheduler>())
    , m_scheduler(scheduler ? scheduler : m_ownScheduler.get())
    , m_api(api)
    , m_clock(clock)
    , m_inputs(std::move(inputs))
    , m_store(new DayStructureStore(api))
    , m_sending(std::make_shared<Sending>()) {
    // The store gets no parent, so the destructor and this shared record decide when it is
    // deleted, not the QObject tree.
    m_sending->store = m_store;
    connect(m_store, &DayStructureStore::changed, this, &MyDayEditorModel::changed);
}

std::unique_ptr<SlotRowModel> MyDayEditorModel::makeRow(SlotRowModel::Inputs inputs) const {
    return std::make_unique<SlotRowModel>(m_store, m_clock, std::move(inputs));
}

std::unique_ptr<AddToMyDayModel> MyDayEditorModel::makeAddToMyDay() const {
    return AddToMyDayModel::make(m_api, m_store, {}, {});
}

std::unique_ptr<FirstRunStarterModel> MyDayEditorModel::makeFirstRunStarter() {
    // The panel belongs to the caller, so its callback holds a guarded pointer and does nothing
    // once the editor is gone.
    QPointer<MyDayEditorModel> self(this);
    return std::make_unique<FirstRunStarterModel>(
        m_store,
        [self] {
            if (self)
                self->chooseBuildManually();
        },
        m_inputs.hasPlan, m_inputs.onSetupFromPlan);
}

MyDayEditorModel::~MyDayEditorModel() {
    // Deleting the store below ends a load still in flight at once.
    dropOwnedTasks(this);
    // The timer's callback captures this, so it must not fire later. Slots still inside the undo
    // window are not sent from here; closing() has to run first if they are to be removed.
    cancelUndoTimer();
    m_store->disconnect(this);
    // With nothing in flight the store goes now, otherwise the flag leaves it to sendRemovals.
    // With two commits running, the first return takes the count from 2 to 1 and keeps the store,
    // the second takes it to 0 and deletes it.
    m_sending->modelGone = true;
    if (m_sending->inFlight == 0)
        delete m_store;
}

void MyDayEditorModel::setSelectedWeekday(const std::optional<QString>& weekday) {
    if (weekday == m_selectedWeekday)
        return;
    m_selectedWeekday = weekday;
    emit changed();
}

void MyDayEditorModel::chooseBuildManually() {
    if (m_buildManually)
        return;
    m_buildManually = true;
    emit changed();
}

void MyDayEditorModel::setEditing(bool editing) {
    if (editing == m_editing)
        return;
    m_editing = editing;
    emit changed();
}

// Keeps the store's order. A slot stays hidden from staging until its removal call returns, or
// until an undo.
QList<DayStructureSlot> MyDayEditorModel::visibleSlots() const {
    QSet<QString> pending;
    for (const DayStructureSlot& slot : m_pendingSlots)
        pending.insert(slot.id);
    QList<DayStructureSlot> visible;
    for (const DayStructureSlot& slot : m_store->slots_()) {
        if (!pending.contains(slot.id))
            visible.append(slot);
    }
    return visible;
}

std::optional<QString> MyDayEditorModel::effectiveTime(const DayStructureSlot& slot,
                                                       const std::optional<QString>& weekday) {
    if (!weekday)
        return slot.usualTime;
    for (const WeekdayOverride& item : slot.weekdayOverrides) {
        // An override without a time still wins: with a usual time of "08:00", that weekday gives
        // no time, while a weekday without an override gives "08:00".
        if (item.weekday == *weekday)
            return item.usualTime;
    }
    return slot.usualTime;
}

MyDayEditorModel::MainArea MyDayEditorModel::mainArea() const {
    if (!m_store->didLoad())
        return MainArea::loading;
    // After a failed first load an empty list is not known to be empty: the
    // list shows with its error row, so a typical day is never added on top of
    // a structure that exists.
    if (m_store->slots_().isEmpty() && !m_buildManually && !m_firstLoadFailed)
        return MainArea::firstRun;
    return MainArea::list;
}

QString MyDayEditorModel::title() const {
    if (m_selectionMode)
        return tr("%1 selected").arg(m_selectedIds.size());
    return tr("My day");
}

bool MyDayEditorModel::showsEditToggle() const {
    // Asks for visible slots, not stored ones: when every slot waits to be removed, the list area
    // stays but the toggle goes.
    return !m_selectionMode && mainArea() == MainArea::list && !visibleSlots().isEmpty();
}

std::optional<QString> MyDayEditorModel::toastText() const {
    if (m_selectionMode || m_pendingSlots.isEmpty())
        return std::nullopt;
    // The count includes slots already being sent, so the toast stays until sendRemovals takes
    // them out.
    if (m_pendingSlots.size() == 1)
        return tr("Removed %1").arg(m_pendingSlots.first().name);
    return tr("Removed %1 items").arg(m_pendingSlots.size());
}

QString MyDayEditorModel::deleteLabel() const {
    if (m_selectedIds.isEmpty())
        return tr("Delete");
    return tr("Delete (%1)").arg(m_selectedIds.size());
}

OwnedTask MyDayEditorModel::appeared() {
    const std::function<void()> onChanged = m_inputs.onStructureChanged;
    m_store->setOnChanged(onChanged);
    if (m_store->didLoad() || m_loadStarted)
        co_return;
    // Set before the wait, so that a second appearance during the load does not start another. It
    // is not reset after a failure, so later appearances only reinstall the callback.
    m_loadStarted = true;
    co_await QCoro::Task<>(m_store->load());
    m_firstLoadFailed = m_store->errorText().has_value();
    emit changed();
}

void MyDayEditorModel::enterSelection(const QString& slotId) {
    if (m_selectionMode)
        return;
    Haptics::impact(HapticImpactStyle::medium);
    m_selectionMode = true;
    m_editing = false;
    m_selectedIds = {slotId};
    emit changed();
}

void MyDayEditorModel::toggleSelection(const QString& slotId) {
    if (!m_selectionMode)
        return;
    // remove() returns false when the id was not in the set, which is the case for adding it.
    // Taking out the last id leaves selection mode on with nothing selected.
    if (!m_selectedIds.remove(slotId))
        m_selectedIds.insert(slotId);
    emit changed();
}

void MyDayEditorModel::exitSelection() {
    if (!m_selectionMode && m_selectedIds.isEmpty())
        return;
    m_selectionMode = false;
    m_selectedIds.clear();
    emit changed();
}

void MyDayEditorModel::deleteSelected() {
    QList<DayStructureSlot> chosen;
    for (const DayStructureSlot& slot : visibleSlots()) {
        if (m_selectedIds.contains(slot.id))
            chosen.append(slot);
    }
    // Comes after the slots are collected, because it clears the selected ids, and it also lets
    // the undo toast show, which selection mode hides.
    exitSelection();
    if (chosen.isEmpty())
        return;
    stagePendingRemoval(chosen);
    Haptics::impact(HapticImpactStyle::medium);
    restartUndoTimer();
}

// An unknown id does nothing. A slot already staged is not added twice, but the undo window starts
// again.
void MyDayEditorModel::deleteSlot(const QString& slotId) {
    for (const DayStructureSlot& slot : m_store->slots_()) {
        if (slot.id == slotId) {
            stagePendingRemoval({slot});
            Haptics::impact(HapticImpactStyle::medium);
            restartUndoTimer();
            return;
        }
    }
}

void MyDayEditorModel::stagePendingRemoval(const QList<DayStructureSlot>& items) {
    bool added = false;
    for (const DayStructureSlot& slot : items) {
        // Compared by id, so each slot is pending once. Whole slots are kept because the toast
        // needs the name.
        const bool present =
            std::any_of(m_pendingSlots.begin(), m_pendingSlots.end(),
                        [&slot](const DayStructureSlot& pending) { return pending.id == slot.id; });
        if (!present) {
            m_pendingSlots.append(slot);
            added = true;
        }
    }
    if (added)
        emit changed();
}

void MyDayEditorModel::cancelUndoTimer() {
    if (m_undoTicket) {
        m_scheduler->cancel(*m_undoTicket);
        m_undoTicket.reset();
    }
}

// One timer serves the whole batch: a slot removed at 0 s and another at 3 s are both sent at 8 s.
void MyDayEditorModel::restartUndoTimer() {
    cancelUndoTimer();
    m_undoTicket = m_scheduler->schedule(undoWindowMs, [this] {
        // The ticket is spent once the timer fires, so it is dropped before the commit, which
        // would otherwise try to cancel it.
        m_undoTicket.reset();
        commitPendingRemoval();
    });
}

// If A is being sent and B is only staged, B returns to the list and A stays pending.
void MyDayEditorModel::undoPendingRemoval() {
    cancelUndoTimer();
    Haptics::impact(HapticImpactStyle::light);
    // Slots whose removal is already on its way cannot come back; they leave
    // with the reload that follows.
    const auto restored = m_pendingSlots.removeIf(
        [this](const DayStructureSlot& slot) { return !m_sendingIds.contains(slot.id); });
    if (restored > 0)
        emit changed();
}

void MyDayEditorModel::commitPendingRemoval() {
    QStringList ids;
    for (const DayStructureSlot& slot : m_pendingSlots) {
        // Ids on their way are skipped, so the timer, sceneLeftActive and closing may each call
        // this without sending a slot twice.
        if (!m_sendingIds.contains(slot.id))
            ids.append(slot.id);
    }
    if (ids.isEmpty())
        return;
    cancelUndoTimer();
    for (const QString& id : ids)
        m_sendingIds.insert(id);
    // Counted before the call, since the coroutine starts running at once and lowers the count
    // itself.
    ++m_sending->inFlight;
    sendRemovals(m_sending, ids, this);
}

// Static, with its arguments by value: the coroutine's frame owns all it needs and reaches the
// model only through the guarded pointer.
QCoro::Task<> MyDayEditorModel::sendRemovals(std::shared_ptr<Sending> sending, QStringList ids,
                                             QPointer<MyDayEditorModel> model) {
    co_await QCoro::Task<>(sending->store->removeSlots(ids));
    --sending->inFlight;
    if (model) {
        const QSet<QString> sent(ids.begin(), ids.end());
        // Done whatever the outcome of the call: a slot the store still holds shows in the list
        // again.
        model->m_pendingSlots.removeIf(
            [&sent](const DayStructureSlot& slot) { return sent.contains(slot.id); });
        for (const QString& id : ids)
            model->m_sendingIds.remove(id);
        emit model->changed();
    } else if (sending->modelGone && sending->inFlight == 0) {
        // Deferred, because this may be resumed from inside the store's own work, which has to
        // unwind before the store is deleted.
        sending->store->deleteLater();
    }
}

void MyDayEditorModel::moveShown(const QList<int>& offsets, int destination) {
    if (m_selectionMode)
        return;
    const QList<DayStructureSlot>& all = m_store->slots_();
    QSet<QString> pending;
    for (const DayStructureSlot& slot : m_pendingSlots)
        pending.insert(slot.id);
    // Maps shown positions to store indexes. With A, B, C, D stored and B pending it is 0, 2, 3,
    // so dragging shown position 1 moves C, at store index 2.
    QList<int> shown;
    for (int i = 0; i < all.size(); ++i) {
        if (!pending.contains(all[i].id))
            shown.append(i);
    }
    const ListMove::FullMove move = ListMove::mapShownMove(shown, offsets, destination);
    if (move.offsets.isEmpty())
        return;
    m_store->moveSlots(move.offsets, move.destination);
}

void MyDayEditorModel::sceneLeftActive() {
    // An undo after this cannot bring the slots back, as their ids are already marked as sending.
    if (!m_pendingSlots.isEmpty())
        commitPendingRemoval();
}

void MyDayEditorModel::closing() {
    if (!m_pendingSlots.isEmpty())
        commitPendingRemoval();
}
