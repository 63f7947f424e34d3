#pragma once

#include "net/UserScale.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

class UserDefaults;

// A saved weigh-in waiting for the backend.
struct PendingWeighIn {
    QUuid id;
    double weightKg = 0;
    std::optional<double> impedanceOhms;
    QString scaleId; // a backend id, or a "local-" id rewritten once the scale exists there
    QDateTime takenAt;
    friend bool operator==(const PendingWeighIn&, const PendingWeighIn&) = default;
};

// A scale record that exists on this device only: its id begins with "local-".
bool isLocalScaleId(const QString& id);
QString makeLocalScaleId();

// The last known list of the user's scales and the outbox of saved
// weigh-ins, each a JSON array stored as bytes in the settings. A missing
// entry reads as an empty list. A record that cannot be read is set aside
// (see SetAside.h) and the readable ones load, so that a save never writes
// over a weigh-in or a scale it could not read. GUI thread only.
class ScaleLocalStore {
public:
    static const QString scalesKey; // "e57.scales.local.v1"
    static const QString outboxKey; // "e57.weighins.outbox.v1"

    explicit ScaleLocalStore(UserDefaults& defaults)
        : m_defaults(defaults) {}

    QList<UserScale> loadScales();
    void saveScales(const QList<UserScale>& scales);
    QList<PendingWeighIn> loadOutbox();
    void saveOutbox(const QList<PendingWeighIn>& outbox);
    // Sign-out: removes what was set aside of the scales list, the outbox
    // and the bindings.
    void removeSetAside();

private:
    UserDefaults& m_defaults;
};
