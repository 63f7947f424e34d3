/*
 * Holds the scale list in memory and carries its changes to the device copy and the backend. A
 * load shows the device copy first, merges the backend's answer with the local scales, then hands
 * over to the sync, which swaps each local record for the one the backend creates. Renaming and
 * removing change the list and the device copy first and tell the backend afterwards; a failed
 * push is logged and answered with false, and the change stays. Code that alters the list after a
 * wait first compares the account number it noted before it.
 */
#include "scale/ScalesStore.h"

#include "net/APIClient.h"
#include "net/ScaleEndpoints.h"
#include "platform/ErrorDescription.h"
#include "scale/ScaleBindingStore.h"
#include "scale/ScaleDriver.h"
#include "scale/ScaleLocalStore.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcScalesStore, "com.kolvane.app.ScalesStore")
} // namespace

ScalesStore::ScalesStore(APIClient& api, ScaleBindingStore& bindings, ScaleLocalStore& local,
                         QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_bindings(bindings)
    , m_local(local)
    , m_scales(local.loadScales()) {}

// An equal list emits nothing, so a load that brings no news does not make listeners rebuild.
// Writing to the device is left to the caller.
void ScalesStore::setScales(const QList<UserScale>& scales) {
    if (scales == m_scales)
        return;
    m_scales = scales;
    emit scalesChanged();
}

void ScalesStore::save() {
    m_local.saveScales(m_scales);
}

void ScalesStore::forgetAccount() {
    // Raising the number is what marks the answers still under way as stale. Their coroutines
    // return without taking their ids out of m_creating, which is why the set is emptied here.
    ++m_account;
    m_creating.clear();
    setScales({});
}

OwnedTask ScalesStore::load() {
    const quint64 account = m_account;
    // With loads 1 and 2 under way m_loads is 2, so the first answer finds 1 != 2 and is dropped,
    // whichever arrives first.
    const quint64 load = ++m_loads;
    setScales(m_local.loadScales());
    try {
        const QList<UserScale> received = co_await m_api.request(Endpoints::scales(), this);
        if (account != m_account)
            co_return; // the answer of an account that signed out meanwhile
        if (load != m_loads)
            co_return; // a later load's answer stands, or is on its way
        // The local scales are read from m_scales after the wait, so one added during it survives.
        // An answer of A, B with A, local-1 in memory gives A, B, local-1.
        QList<UserScale> merged = received;
        for (const UserScale& scale : std::as_const(m_scales)) {
            if (isLocalScaleId(scale.id))
                merged.append(scale);
        }
        setScales(merged);
        save();
    } catch (const std::exception& error) {
        if (account != m_account)
            co_return;
        qCCritical(lcScalesStore).noquote()
            << QStringLiteral("scales load failed: %1").arg(describe(error));
    }
    // Also reached when the request failed. A superseded answer has returned above.
    co_await syncLocalScales();
}

OwnedTaskOf<ScalesStore::Mapping> ScalesStore::syncLocalScales() {
    Mapping mapping;
    const quint64 account = m_account;
    // Walks a copy, because m_scales can change during each wait; the checks below hold every
    // entry against the current list.
    const QList<UserScale> work = m_scales;
    for (const UserScale& scale : work) {
        // Signed out meanwhile: the rest belongs to that account.
        if (account != m_account)
            co_return Mapping();
        // A scale another sync is creating right now is left to it, so that
        // overlapping syncs never create one scale twice.
        if (!isLocalScaleId(scale.id) || m_creating.contains(scale.id))
            continue;
        // Created meanwhile by another sync (or removed): nothing to do.
        if (std::none_of(m_scales.cbegin(), m_scales.cend(),
                         [&](const UserScale& current) { return current.id == scale.id; }))
            continue;
        m_creating.insert(scale.id);
        CreateScaleBody body{scale.driverId, scale.brand, scale.model, scale.label,
                             scale.capabilities};
        try {
            const UserScale created = co_await m_api.request(Endpoints::createScale(body), this);
            if (account != m_account)
                co_return Mapping();
            m_creating.remove(scale.id);
            // Searches again by id, since positions may have shifted during the wait. Replacing
            // the entry in place keeps the scale's position in the list.
            for (UserScale& current : m_scales) {
                if (current.id == scale.id) {
                    current = created;
                    emit scalesChanged();
                    break;
                }
            }
            m_bindings.rebind(scale.id, created.id);
            mapping.insert(scale.id, created.id);
            qCInfo(lcScalesStore).noquote()
                << QStringLiteral("synced local scale %1 → %2").arg(scale.id, created.id);
        } catch (const std::exception& error) {
            if (account != m_account)
                co_return Mapping();
            // Releasing the id lets a later sync try again; this one goes on with the next scale.
            m_creating.remove(scale.id);
            qCInfo(lcScalesStore).noquote()
                << QStringLiteral("scale sync still pending: %1").arg(describe(error));
        }
    }
    if (!mapping.isEmpty())
        save();
    co_return mapping;
}

OwnedTaskOf<bool> ScalesStore::rename(QString id, QString label) {
    const auto it = std::find_if(m_scales.begin(), m_scales.end(),
                                 [&](const UserScale& scale) { return scale.id == id; });
    if (it == m_scales.end())
        co_return false;
    // The iterator is used only before the first wait, as a change of the list during it could
    // leave it dangling.
    it->label = label;
    emit scalesChanged();
    save();
    if (isLocalScaleId(id))
        co_return true; // the label goes with the scale's creation
    try {
        co_await m_api.request(Endpoints::updateScale(id, label), this);
        co_return true;
    } catch (const std::exception& error) {
        qCCritical(lcScalesStore).noquote()
            << QStringLiteral("scale rename push failed: %1").arg(describe(error));
        co_return false;
    }
}

OwnedTaskOf<bool> ScalesStore::remove(QString id) {
    const auto first = std::find_if(m_scales.cbegin(), m_scales.cend(),
                                    [&](const UserScale& scale) { return scale.id == id; });
    // An id that is not in the list counts as local: the backend is not asked and the result is
    // true. This is settled before setScales(), since `first` points into the old list.
    const bool local = first == m_scales.cend() || isLocalScaleId(first->id);
    QList<UserScale> kept;
    for (const UserScale& scale : std::as_const(m_scales)) {
        if (scale.id != id)
            kept.append(scale);
    }
    setScales(kept);
    save();
    m_bindings.unbind(id);
    if (local)
        co_return true;
    try {
        co_await m_api.request(Endpoints::deleteScale(id), this);
        co_return true;
    } catch (const std::exception& error) {
        qCCritical(lcScalesStore).noquote()
            << QStringLiteral("scale delete push failed: %1").arg(describe(error));
        co_return false;
    }
}

OwnedTaskOf<UserScale> ScalesStore::createScale(const ScaleDriver& driver, QString label) {
    // What is needed from the driver is copied here, so the reference is not used after the wait.
    const QString driverId = driver.id();
    const QString model = driver.displayName();
    const QStringList capabilities = driver.capabilities().wireNames();
    const CreateScaleBody body{driverId, std::nullopt, model, label, capabilities};
    const quint64 account = m_account;
    UserScale scale;
    try {
        scale = co_await m_api.request(Endpoints::createScale(body), this);
    } catch (const std::exception& error) {
        qCInfo(lcScalesStore).noquote()
            << QStringLiteral("scale create deferred (backend unavailable): %1")
                   .arg(describe(error));
        scale = UserScale{makeLocalScaleId(), driverId,    std::nullopt, model, label,
                          capabilities,       std::nullopt};
    }
    // Signed out meanwhile: the scale is the previous account's, and the
    // list and the device copy are the next one's.
    if (account != m_account)
        co_return scale;
    m_scales.append(scale);
    emit scalesChanged();
    save();
    co_return scale;
}
