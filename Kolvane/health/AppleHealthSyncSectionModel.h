#pragma once

#include "platform/OwnedTask.h"

#include <QObject>

class HealthWeightSyncStore;

// The settings block of the weight sync with the health store: the switch
// shows the store's setting, turning it on is an attempt that may fail (and
// then shows where to grant access), turning it off is immediate. The busy
// flag and the hint live as long as the block is shown.
class AppleHealthSyncSectionModel : public QObject {
    Q_OBJECT

public:
    explicit AppleHealthSyncSectionModel(HealthWeightSyncStore* store, QObject* parent = nullptr);

    bool isEnabled() const;
    bool busy() const { return m_busy; }
    bool showDeniedHint() const { return m_showDeniedHint; }

    // The block came on screen: reads the access status again.
    void appear();
    // The user flipped the switch.
    void setOn(bool on);

signals:
    void changed();

private:
    OwnedTask attemptEnable();

    HealthWeightSyncStore* m_store;
    bool m_busy = false;
    bool m_showDeniedHint = false;
};
