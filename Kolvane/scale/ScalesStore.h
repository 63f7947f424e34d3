#pragma once

#include "net/UserScale.h"
#include "platform/OwnedTask.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

class APIClient;
class ScaleBindingStore;
class ScaleDriver;
class ScaleLocalStore;

// The user's scales: the backend's records, then the ones added on this
// device while the backend was unreachable ("local-" ids). Shows the stored
// list at once, refreshes it from the backend, creates local scales there as
// soon as it can (moving their bindings to the new ids), and renames and
// deletes. Every change of the list is written to the device at once.
class ScalesStore : public QObject {
    Q_OBJECT

public:
    using Mapping = QHash<QString, QString>; // local id -> backend id

    ScalesStore(APIClient& api, ScaleBindingStore& bindings, ScaleLocalStore& local,
                QObject* parent = nullptr);

    const QList<UserScale>& scales() const { return m_scales; }

    OwnedTask load();
    // Creates the local scales on the backend. A scale that a sync already
    // under way is creating is skipped (it stays out of this call's result),
    // so no scale is created twice.
    OwnedTaskOf<Mapping> syncLocalScales();
    OwnedTaskOf<bool> rename(QString id, QString label);
    OwnedTaskOf<bool> remove(QString id); // deletes the scale on the backend
    // The backend's record of a new scale, or a local one when the backend
    // cannot create it; appended to the list either way. Never fails.
    OwnedTaskOf<UserScale> createScale(const ScaleDriver& driver, QString label);

    // Sign-out: forgets the list of the account that signed out (its device
    // copy goes with the local cache's wipe). An answer still under way for
    // that account then changes nothing, here or on the device.
    void forgetAccount();
    // Counts sign-outs: a caller that waited on this store can tell whether
    // the account it worked for is still the one signed in.
    quint64 account() const { return m_account; }

signals:
    void scalesChanged();

private:
    void setScales(const QList<UserScale>& scales);
    void save();

    APIClient& m_api;
    ScaleBindingStore& m_bindings;
    ScaleLocalStore& m_local;
    QList<UserScale> m_scales;
    QSet<QString> m_creating; // local ids whose creation is under way
    quint64 m_account = 0;
    // Counts the loads begun: only the latest one's answer is taken, so that
    // an earlier load answered late does not undo what a later one brought.
    quint64 m_loads = 0;
};
