#pragma once

#include "day/DelayScheduler.h"
#include "net/Memory.h"
#include "platform/OwnedTask.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <optional>

class APIClient;

// What the assistant remembers about the user, as the memories screen lists
// it: one row per memory, keyed by id, in the backend's order. A delete
// takes the row away at once and tells the backend to forget only when its
// 4-second undo window ends; one delete waits at a time, and a second one
// sends the first at once.
//
// A forget the backend did not carry out (thrown, an error in its envelope,
// or ok false) puts the memory back where it stood, so the list never shows
// a memory as gone that is still kept; a "memory_not_found" answer means the
// backend holds it no more, so it stays gone. The list never holds one id
// twice.
// When the store goes while a delete waits, the forget is sent at once.
class MemoriesStore : public QAbstractListModel {
    Q_OBJECT

public:
    static constexpr qint64 undoWindowMs = 4000;

    enum class Phase {
        loading, // no answer yet
        loaded,  // the list holds memories
        empty,   // nothing is remembered
        error    // the last full load failed
    };

    struct PendingDelete {
        Memory memory;
        int index = 0; // where it stood when it was removed
        friend bool operator==(const PendingDelete&, const PendingDelete&) = default;
    };

    enum Role {
        IdRole = Qt::UserRole + 1,
        KindRole,
        LastConfirmedAtRole
    };

    MemoriesStore(APIClient* api, DelayScheduler* scheduler, QObject* parent = nullptr);
    ~MemoriesStore() override;

    Phase phase() const { return m_phase; }
    void setPhase(Phase phase);
    const QList<Memory>& memories() const { return m_memories; }
    const std::optional<PendingDelete>& pendingDelete() const { return m_pending; }

    // Fetches the list. A refresh that fails changes nothing; a full load
    // that fails shows the error phase and keeps the old list.
    OwnedTask load(bool isRefresh);
    // Removes `memory` (the first equal one) and starts its undo window.
    void deleteMemory(const Memory& memory);
    // Puts the waiting memory back where it stood; sends nothing.
    void undoDelete();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

signals:
    void phaseChanged();
    void pendingDeleteChanged();

private:
    void setPending(std::optional<PendingDelete> pending);
    void setMemories(QList<Memory> memories);
    void insertMemory(int index, const Memory& memory);
    bool lists(const QString& id) const;
    void flushPendingDelete();
    OwnedTask commitPendingDelete();
    // Forgets the memory on the backend; puts it back when that failed.
    OwnedTask forget(PendingDelete removed);

    APIClient* m_api;
    DelayScheduler* m_scheduler;
    Phase m_phase = Phase::loading;
    QList<Memory> m_memories;
    std::optional<PendingDelete> m_pending;
    std::optional<DelayScheduler::Ticket> m_window;
};
