/*
 * Keeps a list of slots, the set of answered slot ids and the index on show, and moves the index
 * to the first open slot as answers land. An answer enters through markAnswered() or
 * recordAnswer(), which also reload the day. The batch runs in the free coroutine runBatch(),
 * which holds the sheet weakly and comes back through markAnsweredQuietly(), showToast() and
 * finishBatch(). Entries and the training suggestion are read from the store when asked for, while
 * the slots are copied once by seed(). Toasts are numbered so that a late timer or undo cannot
 * clear a newer one.
 */
#include "day/CatchUpSheetModel.h"

#include "day/DayStateStore.h"
#include "day/SlotCardChrome.h"
#include "net/APIClient.h"
#include "net/SlotEndpoints.h"
#include "platform/Haptics.h"

namespace {

// The ids are taken by value, so they live in the coroutine's frame even when the toast that held
// the undo is gone.
QCoro::Task<> unverify(APIClient* api, QStringList ids) {
    try {
        co_await api->request(Endpoints::setMealEntriesVerified(ids, false));
    } catch (const std::exception&) {
        // An undo fails silently.
    }
}

enum class VerifyOutcome {
    verified,
    refused, // the envelope's error: this slot stays open, the batch goes on
    failed   // the call failed: the batch stops
};

// Turns an exception into a value, so the batch can tell a failed call from a refusal in the
// envelope.
QCoro::Task<VerifyOutcome> verify(APIClient* api, QStringList ids) {
    try {
        const auto envelope = co_await api->request(Endpoints::verifyMealEntries(ids));
        co_return envelope.error ? VerifyOutcome::refused : VerifyOutcome::verified;
    } catch (const std::exception&) {
        co_return VerifyOutcome::failed;
    }
}

// A missing store, state or plan gives an empty list.
QList<DayPlanEntry> planEntries(const DayStateStore* store) {
    if (!store || !store->state() || !store->state()->plan)
        return {};
    return store->state()->plan->entries;
}

// The batch runs to its end even when the sheet goes: it reaches the sheet's
// state only while the sheet lives, and reloads the day either way.
QCoro::Task<> runBatch(QPointer<CatchUpSheetModel> sheet, QPointer<DayStateStore> dayState,
                       APIClient* api, QString date, QList<DaySlotInstance> mealSlots) {
    QStringList verified;
    for (const DaySlotInstance& slot : mealSlots) {
        QStringList ids;
        // Read afresh for each slot, since the store may take in a new state while the call for an
        // earlier slot is awaited.
        for (const DayPlanEntry& entry :
             SlotCardChrome::matchingPlanEntries(planEntries(dayState), slot)) {
            if (!entry.verified)
                ids.append(entry.id);
        }
        if (ids.isEmpty()) {
            if (sheet)
                sheet->markAnsweredQuietly(slot.slotId);
            continue;
        }
        const VerifyOutcome outcome = co_await verify(api, ids);
        // Leaves the loop but not the function: the slots answered so far still get their reload
        // and their undo toast.
        if (outcome == VerifyOutcome::failed)
            break;
        if (outcome == VerifyOutcome::refused)
            continue;
        // Collects only what this batch verified, so the undo leaves entries that were verified
        // before alone. If a slot with two open entries is accepted and one with three is refused,
        // the undo covers two ids.
        verified.append(ids);
        if (sheet)
            sheet->markAnsweredQuietly(slot.slotId);
    }
    Haptics::impact(HapticImpactStyle::medium);
    if (dayState)
        dayState->load(date);
    if (!sheet)
        co_return;
    if (!verified.isEmpty())
        sheet->showToast(QStringLiteral("Meals logged"),
                         [api, verified] { return unverify(api, verified); });
    sheet->finishBatch();
}

} // namespace

// The store is used through the QPointer m_dayState from here on, not through the plain pointer in
// m_services, so the sheet notices when the store is gone.
CatchUpSheetModel::CatchUpSheetModel(Services services, QString date,
                                     std::function<void(const QString&)> onAddSomething,
                                     std::function<void()> dismiss, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_dayState(services.dayState)
    , m_date(std::move(date))
    , m_onAddSomething(std::move(onAddSomething))
    , m_dismiss(std::move(dismiss)) {
    // The sheet's one subscriber to the day: what it shows follows the store.
    // Its list of slots and its count are its own, taken once: the day's
    // later states change the cards' contents, never which slots the sheet
    // walks (the banner counts what the day lists as waiting).
    if (m_dayState)
        connect(m_dayState, &DayStateStore::stateChanged, this, &CatchUpSheetModel::changed);
}

std::unique_ptr<CatchUpTrainingCardModel>
CatchUpSheetModel::makeTrainingCard(CatchUpTrainingCardModel::Inputs inputs) const {
    return std::make_unique<CatchUpTrainingCardModel>(m_services.api, m_services.clock,
                                                      std::move(inputs));
}

std::unique_ptr<CatchUpMealCardModel>
CatchUpSheetModel::makeMealCard(CatchUpMealCardModel::Inputs inputs) const {
    return std::make_unique<CatchUpMealCardModel>(m_services.api, std::move(inputs));
}

// Captures the guarded store and the date but not the sheet, so the returned function can still be
// called after the sheet is destroyed.
std::function<void()> CatchUpSheetModel::dayReloader() const {
    return [dayState = m_dayState, date = m_date] {
        if (dayState)
            dayState->load(date);
    };
}

// The scheduled toast callback holds a plain this, so it must be cancelled before the object goes.
CatchUpSheetModel::~CatchUpSheetModel() {
    cancelToastTimer();
}

// An empty list does not count as all answered, which keeps an unseeded sheet from looking
// finished.
bool CatchUpSheetModel::allAnswered() const {
    return !m_slots.isEmpty() && m_answered.size() >= m_slots.size();
}

std::optional<DaySlotInstance> CatchUpSheetModel::currentSlot() const {
    if (m_index < 0 || m_index >= m_slots.size())
        return std::nullopt;
    return m_slots.at(m_index);
}

QList<DaySlotInstance> CatchUpSheetModel::unansweredMealSlots() const {
    QList<DaySlotInstance> open;
    for (const DaySlotInstance& slot : m_slots) {
        if (slot.slotType == DaySlotType::meal && !m_answered.contains(slot.slotId))
            open.append(slot);
    }
    return open;
}

QString CatchUpSheetModel::progressCaption() const {
    return QString::number(m_answered.size()) + QStringLiteral(" of ") +
           QString::number(m_slots.size()) + QStringLiteral(" answered");
}

QList<DayPlanEntry> CatchUpSheetModel::entriesFor(const DaySlotInstance& slot) const {
    return SlotCardChrome::matchingPlanEntries(planEntries(m_dayState), slot);
}

std::optional<DayTrainingSuggestion> CatchUpSheetModel::trainingSuggestion() const {
    if (!m_dayState || !m_dayState->state())
        return std::nullopt;
    return m_dayState->state()->trainingSuggestion;
}

void CatchUpSheetModel::seed() {
    if (m_seeded)
        return;
    m_seeded = true;
    if (m_dayState && m_dayState->state() && m_dayState->state()->catchUpSlots)
        m_slots = *m_dayState->state()->catchUpSlots;
    emit changed();
}

void CatchUpSheetModel::back() {
    if (!canGoBack())
        return;
    m_index = std::max(0, m_index - 1);
    emit changed();
}

// For an empty list canGoNext() compares 0 with -1 and is false, so the index never becomes -1
// here.
void CatchUpSheetModel::next() {
    if (!canGoNext())
        return;
    m_index = std::min(m_index + 1, int(m_slots.size()) - 1);
    emit changed();
}

// With three slots, the last on show and only the first open, the index goes from 2 to 0. When
// every slot is answered the index stays where it is.
void CatchUpSheetModel::advanceToFirstUnanswered() {
    // From the top of the list, not from the slot on show.
    for (int i = 0; i < m_slots.size(); ++i) {
        if (!m_answered.contains(m_slots.at(i).slotId)) {
            if (m_index != i) {
                m_index = i;
                emit changed();
            }
            return;
        }
    }
}

// Neither reloads nor moves the index: the batch calls this once per slot and does both a single
// time at its end.
void CatchUpSheetModel::markAnsweredQuietly(const QString& slotId) {
    m_answered.insert(slotId);
    emit changed();
}

void CatchUpSheetModel::finishBatch() {
    advanceToFirstUnanswered();
    m_batchInFlight = false;
    emit changed();
}

void CatchUpSheetModel::markAnswered(const QString& slotId) {
    m_answered.insert(slotId);
    reload();
    advanceToFirstUnanswered();
    emit changed();
}

// The slot is marked before the index moves, or advanceToFirstUnanswered() would stop at the slot
// just answered. An empty id is ignored, toast included.
void CatchUpSheetModel::recordAnswer(const QString& slotId, const QString& text, Undo undo) {
    if (slotId.isEmpty())
        return;
    m_answered.insert(slotId);
    showToast(text, std::move(undo));
    reload();
    advanceToFirstUnanswered();
    emit changed();
}

void CatchUpSheetModel::cancelToastTimer() {
    if (m_toastTicket && m_services.scheduler)
        m_services.scheduler->cancel(*m_toastTicket);
    m_toastTicket.reset();
}

// Replaces the toast on show together with its undo, and clears m_undoing so that the new toast
// can be undone while an older undo still runs. Without a scheduler the toast stays until it is
// replaced or undone.
void CatchUpSheetModel::showToast(const QString& text, Undo undo) {
    cancelToastTimer();
    m_undoing = false;
    m_toast = Toast{text, std::move(undo)};
    const quint64 number = ++m_toastNumber;
    if (m_services.scheduler) {
        m_toastTicket = m_services.scheduler->schedule(toastLifeMs, [this, number] {
            // The ticket is spent once the callback runs, so it is dropped before anything could
            // try to cancel it.
            m_toastTicket.reset();
            if (number == m_toastNumber && m_toast) {
                m_toast.reset();
                emit changed();
            }
        });
    }
    emit changed();
}

void CatchUpSheetModel::undoToast() {
    if (!m_toast || m_undoing)
        return;
    m_undoing = true;
    // Stops the countdown, so the toast stays on show until its undo has finished.
    cancelToastTimer();
    emit changed();
    runUndo(m_toast->undo, m_toastNumber);
}

// Undo is taken by value because m_toast may be replaced during the await. If toast 3 is being
// undone when toast 4 appears, the numbers differ afterwards and toast 4 is left as it is.
OwnedTask CatchUpSheetModel::runUndo(Undo undo, quint64 toastNumber) {
    if (undo)
        co_await undo();
    // The undone answer shows only in the reloaded day: the slot stays
    // answered here and the count keeps it.
    reload();
    Haptics::notification(HapticNotificationType::success);
    // Only the toast this undo belongs to goes; a newer one keeps its undo
    // and its own ten seconds.
    if (m_toastNumber == toastNumber) {
        m_toast.reset();
        m_undoing = false;
        emit changed();
    }
}

// The open meal slots are copied before the batch starts, so answers given while it runs do not
// change the list it walks. The in-flight flag is cleared by finishBatch().
QCoro::Task<> CatchUpSheetModel::answerAllAsPlanned() {
    if (m_batchInFlight)
        co_return;
    m_batchInFlight = true;
    emit changed();
    // Nothing of the sheet is touched after this await: the batch itself
    // checks whether the sheet is still there.
    QCoro::Task<> batch = runBatch(this, m_dayState, m_services.api, m_date, unansweredMealSlots());
    co_await batch;
}

void CatchUpSheetModel::addSomething(const QString& text) {
    // Copied first, because dismiss() may destroy this model and its member with it.
    const auto onAddSomething = m_onAddSomething;
    dismiss();
    if (onAddSomething)
        onAddSomething(text);
}

void CatchUpSheetModel::dismiss() {
    // Calls a local copy, so the function object outlives the call even if the call destroys the
    // sheet.
    if (const auto dismissSheet = m_dismiss)
        dismissSheet();
}

// Does nothing while a form is already open, so showing a card cannot replace it. Answered slots
// and those in m_poppedCheckupSlots are passed over, but openCheckup() ignores both sets and still
// opens them.
void CatchUpSheetModel::cardShown() {
    const std::optional<DaySlotInstance> slot = currentSlot();
    if (m_activeCheckupSlotId || !slot || slot->slotType != DaySlotType::checkup)
        return;
    if (m_answered.contains(slot->slotId) || m_poppedCheckupSlots.contains(slot->slotId))
        return;
    setActiveCheckupSlotId(slot->slotId);
}

void CatchUpSheetModel::openCheckup(const QString& slotId) {
    setActiveCheckupSlotId(slotId);
}

void CatchUpSheetModel::leaveCheckupForm() {
    setActiveCheckupSlotId(std::nullopt);
}

// The one place that changes the active slot, so both signals follow every real change. Going
// straight from one slot to another does not record the first as left; only closing to none does.
void CatchUpSheetModel::setActiveCheckupSlotId(const std::optional<QString>& slotId) {
    if (slotId == m_activeCheckupSlotId)
        return;
    const std::optional<QString> old = m_activeCheckupSlotId;
    m_activeCheckupSlotId = slotId;
    if (old && !slotId) {
        // A form the user left is never opened again by itself.
        if (!m_settlingCheckup)
            m_poppedCheckupSlots.insert(*old);
        m_settlingCheckup = false;
    }
    emit activeCheckupChanged();
    emit changed();
}

// The flag tells setActiveCheckupSlotId() that this closing is not the user leaving a form.
void CatchUpSheetModel::settleCheckup(const QString& slotId) {
    m_settlingCheckup = true;
    m_poppedCheckupSlots.insert(slotId);
    setActiveCheckupSlotId(std::nullopt);
    // Needed when no form was open, as after a skip from the card: the setter then returns early
    // and leaves the flag set, and the next form the user leaves would go unrecorded.
    m_settlingCheckup = false;
    markAnswered(slotId);
}

// Takes the id by value because it is used again after the await. A failed skip leaves the slot
// open and the form state untouched.
OwnedTask CatchUpSheetModel::skipCheckupSlot(QString slotId) {
    const bool skipped = co_await CatchUpCards::skipSlot(m_services.api, slotId, m_date);
    if (!skipped)
        co_return;
    Haptics::impact(HapticImpactStyle::light);
    settleCheckup(slotId);
}

// The guard makes repeated close reports harmless: the day is reloaded for the first one only.
void CatchUpSheetModel::closed() {
    if (m_closed)
        return;
    m_closed = true;
    cancelToastTimer();
    reload();
}

void CatchUpSheetModel::reload() {
    if (m_dayState)
        m_dayState->load(m_date);
}
