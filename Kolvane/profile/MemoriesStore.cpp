/*
 * Holds the memories as a list model and runs the delayed deletion on it. A deleted row leaves
 * m_memories, waits in m_pending with a scheduler ticket in m_window, and is then either sent as a
 * forget request or put back by undo. Each path that ends the wait drops the ticket before it
 * empties m_pending. Loads replace the rows as a whole and then set the phase.
 */
#include "profile/MemoriesStore.h"

#include "net/APIClient.h"
#include "net/LogRedaction.h"
#include "net/MemoryEndpoints.h"
#include "profile/FailureLog.h"
#include "profile/MemoryText.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>

Q_LOGGING_CATEGORY(lcMemories, "com.kolvane.app.Memories")

namespace {

// Asks the backend to forget `id`; true when it did. Needs no store, so it
// also serves a delete sent while its screen closes.
QCoro::Task<bool> sendForget(APIClient* api, QString id) {
    try {
        const ToolEnvelope<ForgetMemoryResponse> answer =
            co_await api->request(Endpoints::forgetMemory(id));
        // Only logs; whether this answer counts as success is left to the check below.
        if (answer.error == QLatin1String("memory_not_found"))
            qCInfo(lcMemories, "forget-memory: already forgotten");
        if (forgetMemorySucceeded(answer))
            co_return true;
        qCCritical(lcMemories, "forget-memory failed: %s",
                   answer.error ? "the tool refused" : "ok false");
    } catch (const std::exception& error) {
        qCCritical(lcMemories, "forget-memory failed: %s", qUtf8Printable(describeFailure(error)));
    }
    // Reached after a refused answer and after an exception alike, so callers handle one kind of
    // failure.
    co_return false;
}

} // namespace

MemoriesStore::MemoriesStore(APIClient* api, DelayScheduler* scheduler, QObject* parent)
    : QAbstractListModel(parent)
    , m_api(api)
    , m_scheduler(scheduler) {}

MemoriesStore::~MemoriesStore() {
    // The timed forget is dropped first, since the one sent below takes its place.
    if (m_window)
        m_scheduler->cancel(*m_window);
    // The user removed it and did not undo: leaving the screen must not
    // leave it remembered.
    if (m_pending)
        sendForget(m_api, m_pending->memory.id);
}

void MemoriesStore::setPhase(Phase phase) {
    if (m_phase == phase)
        return;
    m_phase = phase;
    emit phaseChanged();
}

void MemoriesStore::setPending(std::optional<PendingDelete> pending) {
    if (m_pending == pending)
        return;
    m_pending = std::move(pending);
    emit pendingDeleteChanged();
}

bool MemoriesStore::lists(const QString& id) const {
    return std::any_of(m_memories.begin(), m_memories.end(),
                       [&](const Memory& memory) { return memory.id == id; });
}

void MemoriesStore::setMemories(QList<Memory> memories) {
    // One row per id: a list that repeats an id keeps its first.
    QList<Memory> unique;
    for (Memory& memory : memories) {
        if (std::none_of(unique.begin(), unique.end(),
                         [&](const Memory& kept) { return kept.id == memory.id; }))
            unique.append(std::move(memory));
    }
    // An unchanged list skips the model reset, which would make attached views rebuild and lose
    // their selection.
    if (unique == m_memories)
        return;
    beginResetModel();
    m_memories = std::move(unique);
    endResetModel();
}

void MemoriesStore::insertMemory(int index, const Memory& memory) {
    // The list may have shrunk since the index was taken: index 5 in a list of 3 becomes 3, which
    // appends.
    const int at = std::clamp(index, 0, int(m_memories.size()));
    beginInsertRows({}, at, at);
    m_memories.insert(at, memory);
    endInsertRows();
}

OwnedTask MemoriesStore::load(bool isRefresh) {
    std::optional<ToolEnvelope<ListMemoriesResponse>> answer;
    try {
        answer = co_await m_api->request(Endpoints::listMemories());
    } catch (const std::exception& error) {
        qCCritical(lcMemories, "list-memories failed: %s", qUtf8Printable(describeFailure(error)));
    }
    if (!answer) {
        if (!isRefresh)
            setPhase(Phase::error);
        co_return;
    }
    // An answer without a value is a failure too, although the request itself did not throw.
    if (!answer->value) {
        if (isRefresh)
            co_return;
        // The tool's words are the backend's, not the user's, yet they may
        // quote a credential or run long: the line shows them redacted.
        qCCritical(
            lcMemories, "list-memories handler error: %s",
            qUtf8Printable(LogRedaction::text(answer->error.value_or(QStringLiteral("unknown")))));
        setPhase(Phase::error);
        co_return;
    }
    setMemories(answer->value->memories);
    // The rows go in first, so listeners to phaseChanged already see the new list. The phase
    // follows the answer's total, not the number of rows kept.
    setPhase(answer->value->total == 0 ? Phase::empty : Phase::loaded);
}

void MemoriesStore::deleteMemory(const Memory& given) {
    // A copy: `given` may be a row of the list this removes it from.
    const Memory memory = given;
    // m_pending has room for one delete, so an earlier one is sent now. The row is looked up only
    // afterwards, so its index reflects anything the flush changed.
    flushPendingDelete();
    const auto it = std::find(m_memories.begin(), m_memories.end(), memory);
    if (it == m_memories.end())
        return;
    const int index = int(it - m_memories.begin());
    beginRemoveRows({}, index, index);
    m_memories.removeAt(index);
    endRemoveRows();
    if (m_memories.isEmpty())
        setPhase(Phase::empty);
    // The index is the row's place before the removal: for b in a, b, c it is 1, and undo puts b
    // back between a and c.
    setPending(PendingDelete{memory, index});
    // The callback holds a guarded pointer, which turns null if the store is destroyed before the
    // scheduler runs it.
    QPointer<MemoriesStore> self(this);
    m_window = m_scheduler->schedule(undoWindowMs, [self] {
        if (self)
            self->commitPendingDelete();
    });
}

void MemoriesStore::undoDelete() {
    if (m_window) {
        // Cancelled first, so the window cannot end in a forget for a memory that is being
        // restored.
        m_scheduler->cancel(*m_window);
        m_window.reset();
    }
    if (!m_pending)
        return;
    // A reload during the window may have listed it again already.
    if (!lists(m_pending->memory.id))
        insertMemory(std::min(m_pending->index, int(m_memories.size())), m_pending->memory);
    // With the memory listed again, an empty phase set by the delete no longer fits.
    setPhase(Phase::loaded);
    setPending(std::nullopt);
}

void MemoriesStore::flushPendingDelete() {
    if (m_window) {
        m_scheduler->cancel(*m_window);
        m_window.reset();
    }
    if (!m_pending)
        return;
    // Copied out, because clearing m_pending destroys the value that forget() needs.
    const PendingDelete removed = *m_pending;
    setPending(std::nullopt);
    // Not awaited, so the next delete need not wait for the answer to this one.
    forget(removed);
}

OwnedTask MemoriesStore::commitPendingDelete() {
    // The ticket has already fired, so it is cleared and not cancelled.
    m_window.reset();
    if (!m_pending)
        co_return;
    const PendingDelete removed = *m_pending;
    setPending(std::nullopt);
    co_await forget(removed);
}

OwnedTask MemoriesStore::forget(PendingDelete removed) {
    const bool forgotten = co_await sendForget(m_api, removed.memory.id);
    // A reload during the await may have listed the memory again; checking by id keeps a failed
    // forget from adding it twice.
    if (forgotten || lists(removed.memory.id))
        co_return;
    insertMemory(std::min(removed.index, int(m_memories.size())), removed.memory);
    setPhase(Phase::loaded);
}

int MemoriesStore::rowCount(const QModelIndex& parent) const {
    // A flat list has no children, so a valid parent gives 0, as Qt's model contract asks.
    return parent.isValid() ? 0 : int(m_memories.size());
}

QVariant MemoriesStore::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_memories.size())
        return {};
    const Memory& memory = m_memories[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return memory.value;
    case IdRole:
        return memory.id;
    case KindRole:
        return memory.kind;
    case LastConfirmedAtRole:
        // A missing date becomes an empty string, which MemoryText::dateText treats the same as
        // none.
        return memory.lastConfirmedAt.value_or(QString());
    case Qt::AccessibleTextRole: {
        return MemoryText::accessibleText(memory);
    }
    default:
        return {};
    }
}
