/*
 * Keeps the slot list in step with the backend. Changes go out as one request per slot; the
 * answer's error text means refused, an exception means the request failed, and the two lead to
 * different messages. After a change the list is read again through load() and then the owner's
 * callback runs, in that order, so the callback finds fresh slots. The setters emit changed() only
 * when a value really differs. A successful load() leaves the error text alone, so a message set
 * by the change before it stays visible.
 */
#include "day/DayStructureStore.h"

#include "day/DayEndpoints.h"
#include "day/ListMove.h"
#include "day/SlotCardChrome.h"
#include "net/APIClient.h"
#include "platform/ErrorDescription.h"

#include <QLoggingCategory>

#include <algorithm>

namespace {
Q_LOGGING_CATEGORY(lcStructure, "com.kolvane.app.DayStructureStore")

std::optional<QString> mealTypeFor(const QString& slotType, const QString& name) {
    // Only meal slots carry a meal type; for them it is worked out from the name, so a checkup
    // gets none whatever it is called.
    if (slotType != QLatin1String("meal"))
        return std::nullopt;
    return SlotCardChrome::canonicalMealType(name);
}
} // namespace

DayStructureStore::DayStructureStore(APIClient* api, QObject* parent)
    : QObject(parent)
    , m_api(api) {}

void DayStructureStore::setOnChanged(std::function<void()> onChanged) {
    m_onChanged = std::move(onChanged);
    emit changed();
}

QString DayStructureStore::errorMessage() {
    return QStringLiteral("Could not save. Check your connection and try again.");
}

QString DayStructureStore::refusedMessage() {
    return QStringLiteral("Could not save that change. Please try again.");
}

QString DayStructureStore::hardSetupError() {
    return QStringLiteral("Could not set up your day. Check your connection and try again.");
}

// The rows are listed in time order and sent in that order, since the add request is given no
// position.
QList<ProposedSlot> DayStructureStore::starterSlots() {
    return {
        ProposedSlot::make(QStringLiteral("checkup"), QStringLiteral("Morning checkup"),
                           QStringLiteral("07:00")),
        ProposedSlot::make(QStringLiteral("meal"), QStringLiteral("Breakfast"),
                           QStringLiteral("08:00")),
        ProposedSlot::make(QStringLiteral("meal"), QStringLiteral("Lunch"),
                           QStringLiteral("13:00")),
        ProposedSlot::make(QStringLiteral("training"), QStringLiteral("Training"),
                           QStringLiteral("18:00")),
        ProposedSlot::make(QStringLiteral("meal"), QStringLiteral("Dinner"),
                           QStringLiteral("19:30")),
        ProposedSlot::make(QStringLiteral("checkup"), QStringLiteral("Evening checkup"),
                           QStringLiteral("21:30")),
    };
}

void DayStructureStore::setSlots(QList<DayStructureSlot> items) {
    if (items == m_slots)
        return;
    m_slots = std::move(items);
    emit changed();
}

void DayStructureStore::setLoading(bool loading) {
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    emit changed();
}

void DayStructureStore::setErrorText(std::optional<QString> text) {
    if (text == m_errorText)
        return;
    m_errorText = std::move(text);
    emit changed();
}

void DayStructureStore::setReorderBusy(bool busy) {
    if (busy == m_reorderBusy)
        return;
    m_reorderBusy = busy;
    emit changed();
}

void DayStructureStore::notifyChanged() {
    // A copy: the callback may replace itself.
    const std::function<void()> onChanged = m_onChanged;
    if (onChanged)
        onChanged();
}

// Reads the structure and replaces the list only on success; after a failure the old slots stay on
// show beside the error. An answer with neither error nor value counts as an empty structure.
OwnedTask DayStructureStore::load() {
    setLoading(true);
    bool failed = false;
    std::optional<QList<DayStructureSlot>> loaded;
    try {
        const auto envelope = co_await m_api->request(Endpoints::getDayStructure(), this);
        if (envelope.error)
            failed = true; // a refused read is a failed read
        else if (envelope.value)
            loaded = envelope.value->slots_;
        else
            loaded = QList<DayStructureSlot>();
    } catch (const std::exception& error) {
        qCWarning(lcStructure).noquote() << "load failed:" << describe(error);
        failed = true;
    }
    if (failed) {
        setErrorText(errorMessage());
    } else if (loaded) {
        // The sort must be stable, so that slots with equal sortOrder keep the order in which they
        // arrived.
        std::stable_sort(loaded->begin(), loaded->end(),
                         [](const DayStructureSlot& a, const DayStructureSlot& b) {
                             return a.sortOrder < b.sortOrder;
                         });
        setSlots(std::move(*loaded));
    }
    setLoading(false);
    // Set after the first attempt whether or not it succeeded, so it tells that loading has ended,
    // not that slots are there.
    if (!m_didLoad) {
        m_didLoad = true;
        emit changed();
    }
}

// The body is taken by value because the coroutine goes on using its own copy after the caller's
// has gone. A refusal comes back as text, while a failed request throws to the caller.
QCoro::Task<std::optional<QString>> DayStructureStore::sendUpdate(UpdateDaySlotBody body) {
    const auto endpoint = Endpoints::updateDaySlot(body);
    const auto envelope = co_await m_api->request(endpoint, this);
    co_return envelope.error;
}

QCoro::Task<bool> DayStructureStore::sendInTurn(QList<Mutation> steps, const char* what) {
    for (const Mutation& step : steps) {
        std::optional<QString> refused;
        try {
            auto task = step();
            refused = co_await std::move(task);
        } catch (const std::exception& error) {
            qCWarning(lcStructure).noquote() << what << "failed:" << describe(error);
            setErrorText(errorMessage());
            co_return false;
        }
        if (refused) {
            setErrorText(refusedMessage());
            // Leaves the loop but still returns true: the backend answered, so callers go on to
            // run the change callback.
            break;
        }
    }
    co_return true;
}

// Adds the starter slots one after another. The structure is read again however the run ended,
// because a stop midway leaves slots behind: if the third of the six is refused, two exist and the
// last three were not sent.
OwnedTask DayStructureStore::startWithTypicalDay() {
    setLoading(true);
    setErrorText(std::nullopt);
    QList<Mutation> steps;
    for (const ProposedSlot& row : starterSlots()) {
        const UpdateDaySlotBody body = UpdateDaySlotBody::add(row.slotType, row.name, row.usualTime,
                                                              mealTypeFor(row.slotType, row.name));
        // Each step owns a copy of its body, since it runs after this loop iteration has ended.
        steps.append([this, body] { return sendUpdate(body); });
    }
    co_await sendInTurn(steps, "typical day");
    setLoading(false);
    co_await QCoro::Task<>(load());
    notifyChanged();
}

OwnedTaskOf<DayStructureStore::PersistResult>
DayStructureStore::persistDrafts(QList<ProposedSlot> drafts, QSet<QUuid> alreadySaved,
                                 std::function<void(int, int)> progress) {
    // Starts from the ids saved in earlier runs, so `saved` only grows and can be passed back in
    // as it is.
    PersistResult result{std::move(alreadySaved), {}, std::nullopt};
    const int total = int(drafts.size());
    QList<ProposedSlot> pending;
    for (const ProposedSlot& draft : drafts) {
        if (!result.saved.contains(draft.localId))
            pending.append(draft);
    }
    // The first report already counts earlier successes: three drafts with one saved give (1, 3).
    if (progress)
        progress(int(result.saved.size()), total);
    for (const ProposedSlot& draft : pending) {
        std::optional<QString> refused;
        try {
            const UpdateDaySlotBody body =
                UpdateDaySlotBody::add(draft.slotType, draft.name, draft.usualTime,
                                       mealTypeFor(draft.slotType, draft.name));
            refused = co_await sendUpdate(body);
        } catch (const std::exception& error) {
            qCWarning(lcStructure).noquote() << "set-up stopped:" << describe(error);
            result.failed.append(draft);
            result.hardError = hardSetupError();
            // Drafts after this one are in neither list. Not being in `saved`, they are picked up
            // as pending by the next run.
            co_return result;
        }
        if (refused) {
            // A refusal is reported through the result alone; the store's own error text is not
            // set here.
            result.failed.append(draft);
            continue;
        }
        result.saved.insert(draft.localId);
        if (progress)
            progress(int(result.saved.size()), total);
    }
    // The reread and the callback wait until no draft has failed, so a partly saved run does not
    // notify the owner yet.
    if (result.failed.isEmpty()) {
        co_await load();
        notifyChanged();
    }
    co_return result;
}

// Runs one change with the usual handling around it. Either kind of failure sets its message and
// returns early, so neither the reread nor the callback follows.
OwnedTask DayStructureStore::runMutation(Mutation operation) {
    setErrorText(std::nullopt);
    std::optional<QString> refused;
    try {
        auto task = operation();
        refused = co_await std::move(task);
    } catch (const std::exception& error) {
        qCWarning(lcStructure).noquote() << "change failed:" << describe(error);
        setErrorText(errorMessage());
        co_return;
    }
    if (refused) {
        setErrorText(refusedMessage());
        co_return;
    }
    co_await QCoro::Task<>(load());
    notifyChanged();
}

// Sends the meal type as the caller gives it, not derived from the name. Like renameSlot() and
// changeSlotTime(), it only yields the answer; messages, reread and callback are what
// runMutation() adds around an operation.
QCoro::Task<std::optional<QString>>
DayStructureStore::addSlot(const QString& slotType, const QString& name,
                           const std::optional<QString>& usualTime,
                           const std::optional<QString>& mealType) {
    return sendUpdate(UpdateDaySlotBody::add(slotType, name, usualTime, mealType));
}

QCoro::Task<std::optional<QString>> DayStructureStore::renameSlot(const QString& slotId,
                                                                  const QString& name) {
    return sendUpdate(UpdateDaySlotBody::rename(slotId, name));
}

QCoro::Task<std::optional<QString>>
DayStructureStore::changeSlotTime(const QString& slotId, const std::optional<QString>& usualTime,
                                  const std::optional<QString>& weekday) {
    UpdateDaySlotBody body = UpdateDaySlotBody::changeTime(slotId, QString(), weekday);
    // Assigned after the body is built, because the optional can be unset and must stay so in the
    // request.
    body.usualTime = usualTime;
    return sendUpdate(body);
}

QCoro::Task<std::optional<QString>> DayStructureStore::sendRemove(QString slotId) {
    const auto endpoint = Endpoints::removeDaySlot(slotId);
    const auto envelope = co_await m_api->request(endpoint, this);
    co_return envelope.error;
}

OwnedTask DayStructureStore::removeSlots(QStringList ids) {
    if (ids.isEmpty())
        co_return;
    setErrorText(std::nullopt);
    QList<Mutation> steps;
    for (const QString& id : std::as_const(ids))
        steps.append([this, id] { return sendRemove(id); });
    const bool reached = co_await sendInTurn(steps, "remove");
    // Runs even when a step failed, as earlier ids in the list may already be removed on the
    // backend.
    co_await QCoro::Task<>(load());
    if (reached)
        notifyChanged();
}

OwnedTask DayStructureStore::moveSlots(QList<int> offsets, int destination) {
    if (m_reorderBusy)
        co_return;
    // Taken before the first await, so a second move cannot start from positions that are still
    // being saved.
    setReorderBusy(true);
    const QList<DayStructureSlot> moved = ListMove::moved(m_slots, offsets, destination);
    // Shows the new order at once. The slots still carry their old sortOrder, which the loop below
    // compares with their new index.
    setSlots(moved);
    setErrorText(std::nullopt);
    QList<Mutation> steps;
    for (int i = 0; i < moved.size(); ++i) {
        // Only slots whose number changes are sent. With A, B, C at 0, 1, 2, moving C before B
        // gives A, C, B: A is skipped, C is sent as 1 and B as 2.
        if (moved[i].sortOrder == i)
            continue;
        const UpdateDaySlotBody body = UpdateDaySlotBody::reorder(moved[i].id, i);
        steps.append([this, body] { return sendUpdate(body); });
    }
    const bool reached = co_await sendInTurn(steps, "reorder");
    // Brings in the backend's numbers, and its order too if a step failed halfway.
    co_await QCoro::Task<>(load());
    if (reached)
        notifyChanged();
    // Released only after the reread, so the next move compares against fresh sortOrder values.
    setReorderBusy(false);
}
