#pragma once

#include "platform/OwnedTask.h"
#include "profile/MemoriesStore.h"

#include <QObject>
#include <QString>

#include <optional>

// The "What the app remembers" screen: what its content shows for the
// store's phase, its loads (on first appearance, Retry, refresh), the
// delete and undo it forwards, and how a row writes a memory's kind and
// date. Owns the screen's MemoriesStore.
class MemoriesModel : public QObject {
    Q_OBJECT

public:
    enum class Content {
        spinner,
        list,
        empty,
        error
    };

    MemoriesModel(APIClient* api, DelayScheduler* scheduler, QObject* parent = nullptr);

    // The rows the list shows, by MemoriesStore's roles.
    QAbstractItemModel& rows() { return *m_store; }
    Content content() const;
    // The removal notice shows while a delete waits for its window.
    bool showsUndo() const { return m_store->pendingDelete().has_value(); }
    bool isRefreshing() const { return m_refreshing; }

    // The screen came on screen: loads a store that has never answered.
    void shown();
    OwnedTask retry();
    OwnedTask refresh();
    void remove(int row);
    void undo();

signals:
    // The content, the notice or the refreshing flag changed.
    void changed();

private:
    MemoriesStore* m_store;
    bool m_refreshing = false;
    bool m_loadStarted = false;
};
