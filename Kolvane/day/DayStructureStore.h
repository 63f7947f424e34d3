#pragma once

#include "day/DayStructureSlot.h"
#include "day/ProposedSlot.h"
#include "platform/OwnedTask.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class APIClient;

// The user's recurring day structure, as the backend keeps it: the ordered
// template slots from which each day's queue is built. Nothing is kept on the
// device. It reads the whole structure with one route, changes it one slot at
// a time and reads it again after a change (a move shows the new order at
// once). Each sheet that edits the structure makes its own store.
//
// A refused change (an error in the answer) shows "Could not save that
// change. Please try again."; a failed request, or a refused read, "Could not
// save. Check your connection and try again.". GUI thread only.
class DayStructureStore : public QObject {
    Q_OBJECT

public:
    struct PersistResult {
        QSet<QUuid> saved;
        QList<ProposedSlot> failed;
        std::optional<QString> hardError;
    };
    // One change: gives the answer's error text, or none when it was accepted.
    using Mutation = std::function<QCoro::Task<std::optional<QString>>()>;

    explicit DayStructureStore(APIClient* api, QObject* parent = nullptr);

    // Ascending by sortOrder (ties in the backend's order); after a move the
    // moved order until the next load.
    const QList<DayStructureSlot>& slots_() const { return m_slots; }
    bool isLoading() const { return m_isLoading; }
    bool didLoad() const { return m_didLoad; }
    const std::optional<QString>& errorText() const { return m_errorText; }
    bool reorderBusy() const { return m_reorderBusy; }
    // Run after a change was saved and the structure read again.
    void setOnChanged(std::function<void()> onChanged);

    static QString errorMessage();   // a failed request
    static QString refusedMessage(); // a refused change
    static QString hardSetupError(); // persistDrafts stopped by a failed request
    // The typical day "Start with a typical day" creates.
    static QList<ProposedSlot> starterSlots();

    OwnedTask load();
    OwnedTask startWithTypicalDay();
    // Creates the drafts not in `alreadySaved`, one request each, in order.
    // `progress` gets (saved so far, number of drafts) first and after each
    // created slot. A refused draft is returned among the failed and the rest
    // go on; a failed request stops at once with the hard error.
    OwnedTaskOf<PersistResult> persistDrafts(QList<ProposedSlot> drafts, QSet<QUuid> alreadySaved,
                                             std::function<void(int, int)> progress);
    OwnedTask runMutation(Mutation operation);
    QCoro::Task<std::optional<QString>> addSlot(const QString& slotType, const QString& name,
                                                const std::optional<QString>& usualTime,
                                                const std::optional<QString>& mealType);
    QCoro::Task<std::optional<QString>> renameSlot(const QString& slotId, const QString& name);
    // For every day, or with a weekday for that weekday only.
    QCoro::Task<std::optional<QString>> changeSlotTime(const QString& slotId,
                                                       const std::optional<QString>& usualTime,
                                                       const std::optional<QString>& weekday);
    OwnedTask removeSlots(QStringList ids);
    // Moves the rows at `offsets` before the row at `destination` at once,
    // then saves the new positions. Dropped while another move saves.
    OwnedTask moveSlots(QList<int> offsets, int destination);

signals:
    void changed();

private:
    void setSlots(QList<DayStructureSlot> items);
    void setLoading(bool loading);
    void setErrorText(std::optional<QString> text);
    void setReorderBusy(bool busy);
    void notifyChanged();
    QCoro::Task<std::optional<QString>> sendUpdate(struct UpdateDaySlotBody body);
    QCoro::Task<std::optional<QString>> sendRemove(QString slotId);
    // Sends each step in turn and stops at the first one that fails, showing
    // why. False when a step could not reach the backend (`what` names the
    // run in the log); a refused step still counts as reached.
    QCoro::Task<bool> sendInTurn(QList<Mutation> steps, const char* what);

    APIClient* m_api;
    QList<DayStructureSlot> m_slots;
    bool m_isLoading = false;
    bool m_didLoad = false;
    std::optional<QString> m_errorText;
    bool m_reorderBusy = false;
    std::function<void()> m_onChanged;
};
