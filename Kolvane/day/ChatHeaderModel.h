#pragma once

#include "day/DayScreenHost.h"
#include "day/DayState.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class DayStateStore;

// What the strip above the chat shows besides its day-type chip: the state of
// the day store, the viewed day and whether the drawer is open, the last two
// through the day screen's host, each with the signal that says it changed.
// The header keeps no state of its own.
class ChatHeaderModel : public QObject {
    Q_OBJECT

public:
    ChatHeaderModel(DayScreenHost* host, DayStateStore* dayState, QObject* parent = nullptr);

    // None while the day has not loaded (or its store is gone).
    const std::optional<DayState>& state() const;
    QString currentDate() const;
    bool drawerOpen() const;
    void toggleDrawer();

signals:
    // The day's figures the header shows moved (its totals, targets, what
    // remains, plan, weight or training), or another day came in.
    void stateChanged();
    void currentDateChanged();
    void drawerOpenChanged();

private:
    QPointer<DayScreenHost> m_host;
    QPointer<DayStateStore> m_dayState;
};
